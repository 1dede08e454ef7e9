; Asks the video BIOS what it is and writes the answers to C:\VIDEO.TXT as
; hexadecimal bytes: AL and BL after INT 10h AX=1A00h (AL=1Ah: supported),
; BL and CL after AH=12h BL=10h (BL still 10h: not supported), and the
; current video mode (AH=0Fh).
org 100h
  mov di, text
  mov ax, 1A00h
  xor bx, bx
  int 10h
  call hex_blank
  mov al, bl
  call hex_blank
  mov ah, 12h
  mov bl, 10h
  xor cx, cx
  int 10h
  mov al, bl
  call hex_blank
  mov al, cl
  call hex_blank
  mov ah, 0Fh
  int 10h
  call hex_blank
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
hex_blank:
  call hex_al
  mov byte [di], ' '
  inc di
  ret
%include "common.inc"
name db 'C:\VIDEO.TXT', 0
text:
