; Writes its command tail, as DOS hands it over, to C:\TAIL.TXT.
org 100h
  mov dx, name
  xor ch, ch
  mov cl, [80h]
  mov si, 81h
  call write_file
  mov ax, 4C00h
  int 21h
%include "common.inc"
name db 'C:\TAIL.TXT', 0
