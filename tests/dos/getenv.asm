; Writes the value of the environment variable that the first word of its
; command tail names (exactly, as the environment holds it) to the file that
; the second word names, found in the environment block whose segment the
; PSP holds at 2Ch. Writes "<unset>" when there is no such variable.
org 100h
  call first_word
  mov bx, si          ; the wanted name
  mov dx, cx          ; its length
  mov si, di
  call word_at
  mov [target], si
  or dx, dx
  jz .unset
  mov es, [2Ch]
  xor di, di
.variable:
  cmp byte [es:di], 0
  je .unset
  mov si, bx
  mov cx, dx
  push di
.compare:
  mov al, [si]
  cmp al, [es:di]
  jne .differs
  inc si
  inc di
  loop .compare
  cmp byte [es:di], '='
  jne .differs
  inc di
  pop ax
  mov si, di          ; the value's start in ES
  xor cx, cx
.length:
  cmp byte [es:di], 0
  je .copy
  inc di
  inc cx
  jmp .length
.differs:
  pop di
.skip:
  inc di
  cmp byte [es:di - 1], 0
  jne .skip
  jmp .variable
.copy:
  ; the value to DS for writing
  push cx
  mov di, buffer
.move:
  jcxz .moved
  mov al, [es:si]
  mov [di], al
  inc si
  inc di
  dec cx
  jmp .move
.moved:
  pop cx
  mov si, buffer
  jmp .write
.unset:
  mov si, unset
  mov cx, unset_length
.write:
  mov dx, [target]
  call write_file
  mov ax, 4C00h
  int 21h
%include "common.inc"
target dw 0
unset db '<unset>'
unset_length equ $ - unset
buffer:
