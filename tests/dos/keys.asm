; Shows "keys?" and reads keys through INT 16h until Esc, then writes each
; key's scan code and character as four hexadecimal digits and a blank to
; C:\KEYS.TXT.
org 100h
  mov ah, 9
  mov dx, prompt
  int 21h
  mov di, text
.key:
  xor ah, ah
  int 16h
  push ax
  mov al, ah
  call hex_al
  pop ax
  push ax
  call hex_al
  mov byte [di], ' '
  inc di
  pop ax
  cmp di, text + 200
  jae .done
  cmp al, 1Bh
  jne .key
.done:
  mov cx, di
  sub cx, text
  mov si, text
  mov dx, name
  call write_file
  mov ax, 4C00h
  int 21h

%include "common.inc"
prompt db 'keys?$'
name db 'C:\KEYS.TXT', 0
text:
