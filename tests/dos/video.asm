; Asks the video BIOS what it is and writes the answers to C:\VIDEO.TXT as
; hexadecimal bytes: AL and BL after INT 10h AX=1A00h (AL=1Ah: supported),
; BL and CL after AH=12h BL=10h (BL still 10h: not supported), and the
; current video mode (AH=0Fh).
org 100h
  mov di, text
  mov ax, 1A00h
  xor bx, bx
  int 10h
  call hex_al
  mov al, bl
  call hex_al
  mov ah, 12h
  mov bl, 10h
  xor cx, cx
  int 10h
  mov al, bl
  call hex_al
  mov al, cl
  call hex_al
  mov ah, 0Fh
  int 10h
  call hex_al
  mov byte [di - 1], 13
  mov byte [di], 10
  inc di
  mov cx, di
  sub cx, text
  mov si, text
  mov dx, name
  call write_file
  mov ax, 4C00h
  int 21h

; AL as two hexadecimal digits and a blank at DI.
hex_al:
  push ax
  shr al, 4
  call .digit
  pop ax
  and al, 0Fh
  call .digit
  mov byte [di], ' '
  inc di
  ret
.digit:
  add al, '0'
  cmp al, '9'
  jbe .store
  add al, 'A' - '9' - 1
.store:
  mov [di], al
  inc di
  ret
%include "common.inc"
name db 'C:\VIDEO.TXT', 0
text:
