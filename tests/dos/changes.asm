; A setup program that changes C:\APP in every way a program can: creates
; NEW.TXT, rewrites OLD.DAT, appends to LOG.TXT, deletes GONE.TXT, deletes
; OLD\A.TXT and removes OLD, makes SUB with SUB\MADE.TXT in it. Exits 1 at
; the first service that fails.
org 100h
  mov dx, new_name
  mov si, new_text
  mov cx, new_len
  call write_file
  jc fail
  mov dx, old_name
  mov si, old_text
  mov cx, old_len
  call write_file
  jc fail
  ; Append: open for writing, move to the end, write.
  mov ax, 3D01h
  mov dx, log_name
  int 21h
  jc fail
  mov bx, ax
  mov ax, 4202h
  xor cx, cx
  xor dx, dx
  int 21h
  jc fail
  mov ah, 40h
  mov dx, log_text
  mov cx, log_len
  int 21h
  jc fail
  mov ah, 3Eh
  int 21h
  mov ah, 41h
  mov dx, gone_name
  int 21h
  jc fail
  mov ah, 41h
  mov dx, a_name
  int 21h
  jc fail
  mov ah, 3Ah
  mov dx, old_dir
  int 21h
  jc fail
  mov ah, 39h
  mov dx, sub_dir
  int 21h
  jc fail
  mov dx, made_name
  mov si, made_text
  mov cx, made_len
  call write_file
  jc fail
  mov ax, 4C00h
  int 21h
fail:
  mov ax, 4C01h
  int 21h
%include "common.inc"
new_name db 'C:\APP\NEW.TXT', 0
new_text db 'created by a program', 13, 10
new_len equ $ - new_text
old_name db 'C:\APP\OLD.DAT', 0
old_text db 'the new content'
old_len equ $ - old_text
log_name db 'C:\APP\LOG.TXT', 0
log_text db 'appended', 13, 10
log_len equ $ - log_text
gone_name db 'C:\APP\GONE.TXT', 0
a_name db 'C:\APP\OLD\A.TXT', 0
old_dir db 'C:\APP\OLD', 0
sub_dir db 'C:\APP\SUB', 0
made_name db 'C:\APP\SUB\MADE.TXT', 0
made_text db 'made'
made_len equ $ - made_text
