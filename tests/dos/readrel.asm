; Copies the file that the first word of its command tail names to the file
; that the second word names, both as written: a relative name is found from
; the current drive and directory. Copies nothing when the first cannot be
; read.
org 100h
  call first_word
  mov [source], si
  mov si, di
  call word_at
  mov [target], si
  mov dx, [source]
  mov ax, 3D00h
  int 21h
  jc .out
  mov bx, ax
  mov ah, 3Fh
  mov cx, buffer_size
  mov dx, buffer
  int 21h
  jc .out
  mov [count], ax
  mov ah, 3Eh
  int 21h
  mov dx, [target]
  mov cx, [count]
  mov si, buffer
  call write_file
.out:
  mov ax, 4C00h
  int 21h
%include "common.inc"
source dw 0
target dw 0
count dw 0
buffer_size equ 4096
buffer:
