; Goes through the screen modes that the terminal screen must follow: 40
; columns (mode 1), 80 by 50 (mode 3 with the 8x8 font), about a second of
; graphics (mode 13h), and 80 by 25 again. In each text mode it shows a
; line and waits for a key; at the end it writes C:\MODES.TXT.
org 100h
  mov ax, 0001h
  int 10h
  mov dx, 0A05h                 ; row 10, column 5
  mov si, forty
  call show
  call key

  mov ax, 0003h
  int 10h
  mov ax, 1112h
  xor bl, bl
  int 10h
  mov dx, 2D00h                 ; row 45
  mov si, fifty
  call show
  call key

  mov ax, 0013h
  int 10h
  mov ah, 0
  int 1Ah
  mov bx, dx
.wait:
  mov ah, 0
  int 1Ah
  sub dx, bx
  cmp dx, 18
  jb .wait

  mov ax, 0003h
  int 10h
  mov dx, 0000h
  mov si, back
  call show
  call key
  mov dx, name
  mov si, ok
  mov cx, 4
  call write_file
  mov ax, 4C00h
  int 21h

; The ASCIIZ text at SI from row DH, column DL, through the video BIOS.
show:
  mov ah, 02h
  xor bh, bh
  int 10h
.next:
  lodsb
  or al, al
  jz .done
  mov ah, 0Eh
  xor bh, bh
  int 10h
  jmp .next
.done:
  ret

key:
  xor ah, ah
  int 16h
  ret

%include "common.inc"
forty db 'forty columns? ', 0
fifty db 'fifty rows? ', 0
back db 'back to text? ', 0
name db 'C:\MODES.TXT', 0
ok db 'ok', 13, 10
