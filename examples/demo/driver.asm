; The demo's screen drivers: DRIVER copies the one for the display into the
; install directory, and the autoexec.new that the installation proposes
; starts it. Each prints one line and ends. The build assembles this file
; once for each driver, its name given as DRIVER (nasm -DDRIVER=ravix), and
; puts the programs on the first disk.
%defstr DRIVER_NAME DRIVER
org 100h
  mov dx, message
  mov ah, 09h
  int 21h
  mov ax, 4C00h
  int 21h

message db 'Screen driver ', DRIVER_NAME, ' (dosinst demo) ready.', 13, 10, '$'
