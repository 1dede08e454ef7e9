; DEMOCFG.COM, the demo's DOS program: EXECUTE starts it from the third disk
; with the install directory as its argument, and it writes DEMO.CFG there,
; naming the display that the video BIOS reports. The build assembles it
; with nasm and puts it on the third disk of build/dos/demo.
org 100h
  ; The install directory: the first word of the command tail.
  mov si, 81h
.skip:
  cmp byte [si], ' '
  jne .start
  inc si
  jmp .skip
.start:
  mov di, path
.copy:
  mov al, [si]
  cmp al, ' '
  jbe .copied
  mov [di], al
  inc si
  inc di
  jmp .copy
.copied:
  mov si, file_name
.append:
  mov al, [si]
  mov [di], al
  inc si
  inc di
  or al, al
  jnz .append

  ; The display: a VGA answers the display-combination call, an EGA the
  ; EGA information call; else the video mode tells mono from colour.
  mov dx, vga
  mov ax, 1A00h
  int 10h
  cmp al, 1Ah
  je .write
  mov dx, ega
  mov ah, 12h
  mov bl, 10h
  int 10h
  cmp bl, 10h
  jne .write
  mov dx, mono
  mov ah, 0Fh
  int 10h
  cmp al, 7
  je .write
  mov dx, cga
.write:
  mov [display], dx
  mov ah, 3Ch
  xor cx, cx
  mov dx, path
  int 21h
  jc .done
  mov bx, ax
  mov ah, 40h
  mov cx, header_length
  mov dx, header
  int 21h
  mov ah, 40h
  mov cx, 5
  mov dx, [display]
  int 21h
  mov ah, 3Eh
  int 21h
.done:
  mov ax, 4C00h
  int 21h

header db 'Written by DEMOCFG.COM, a DOS program run in DOSBox.', 13, 10, 'display='
header_length equ $ - header
vga db 'VGA', 13, 10
ega db 'EGA', 13, 10
cga db 'CGA', 13, 10
mono db 'MDA', 13, 10
file_name db '\DEMO.CFG', 0
display dw 0
path:
