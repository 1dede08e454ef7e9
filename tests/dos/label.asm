; Writes the volume label of the current drive, as a directory search for
; label entries reports it, to C:\LABEL.TXT; "<none>" when there is none.
org 100h
  mov ah, 4Eh
  mov cx, 8
  mov dx, pattern
  int 21h
  jc .none
  mov si, 80h + 1Eh   ; the name in the default transfer area
  mov di, si
.length:
  cmp byte [di], 0
  je .found
  inc di
  jmp .length
.found:
  mov cx, di
  sub cx, si
  jmp .write
.none:
  mov si, none
  mov cx, none_length
.write:
  mov dx, name
  call write_file
  mov ax, 4C00h
  int 21h
%include "common.inc"
pattern db '\*.*', 0
name db 'C:\LABEL.TXT', 0
none db '<none>'
none_length equ $ - none
