; Writes C:\WAITING.TXT and then waits for a key, which a DOSBox without a
; keyboard never gets: a program that runs until it is ended.
org 100h
  mov dx, name
  mov si, text
  mov cx, 7
  call write_file
.wait:
  xor ah, ah
  int 16h
  jmp .wait
%include "common.inc"
name db 'C:\WAITING.TXT', 0
text db 'waiting'
