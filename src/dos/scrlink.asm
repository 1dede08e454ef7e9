; SCRLINK.COM: stays resident and links the text screen and the keyboard to
; dosinst over COM1 (DOSBox's null-modem port, a TCP connection to dosinst).
;
;   SCRLINK TOKEN
;
; Every timer tick it looks at the screen that the BIOS data area describes
; (mode, columns, rows, page, cursor) and queues what changed since the last
; look: the mode, the cursor, and each text row whose checksum differs. The
; queue goes out through the UART's transmit interrupt, at the port's
; 115200 baud, so the program is never held up by the link. Keys come the
; other way and go into the BIOS keyboard buffer, which INT 16h reads.
;
; Frames to dosinst: FEh, type, payload length (word), payload.
;   'H' version, TOKEN                  once, at the start
;   'M' mode, columns, rows, flags      bit 0: graphics, bit 1: blink
;   'C' column, row, visible            the cursor
;   'R' row, cells                      FFh A: attribute A from here on
;                                       80h+n C: n+2 cells of character C
;                                       n, n+1 characters: literal cells
;                                       (every row starts with attribute 07h)
; From dosinst: 'K' scan ascii (a key), 'R' (send everything again).

cpu 386                         ; DOSBox emulates a 386 or later on every machine type
org 100h

COM_BASE equ 3F8h
RING equ 2048                   ; the transmit queue, a power of two
KEYS equ 64                     ; the key queue, a power of two
COLS_MAX equ 132
ROWS_MAX equ 60
VERSION equ 1

  jmp install

old_1c dd 0
old_0c dd 0
busy db 0
burst dw 1                      ; bytes a transmit interrupt may send
head dw 0                       ; written by the tick only
tail dw 0                       ; written by the interrupt only
key_head dw 0                   ; written by the interrupt only
key_tail dw 0                   ; written by the tick only
rx_state db 0
rx_scan db 0
refresh db 1
last_mode db 0FFh
last_cols db 0
last_rows db 0
last_flags db 0
last_cursor dw 0FFFFh
last_visible db 0FFh
mode db 0
cols dw 0
rows dw 0
flags db 0
video_seg dw 0B800h
row_bytes dw 0
cur_attr db 0
lit_pos dw 0
valid times ROWS_MAX db 0
sums times ROWS_MAX * 2 dw 0
key_queue times KEYS dw 0
stage times COLS_MAX * 4 + 8 db 0
ring times RING db 0

; ---------------------------------------------------------------- timer tick
tick:
  pushf
  call far [cs:old_1c]
  cmp byte [cs:busy], 0
  jne .out
  mov byte [cs:busy], 1
  push ax
  push bx
  push cx
  push dx
  push si
  push di
  push bp
  push ds
  push es
  push cs
  pop ds
  cld
  sti
  call feed_keys
  call look
  cli
  pop es
  pop ds
  pop bp
  pop di
  pop si
  pop dx
  pop cx
  pop bx
  pop ax
  mov byte [cs:busy], 0
.out:
  iret

; The screen as the BIOS data area describes it, and what changed.
look:
  mov ax, 40h
  mov es, ax
  mov al, [es:49h]
  mov [mode], al
  mov bx, [es:4Ah]
  cmp bx, COLS_MAX
  jbe .cols_ok
  mov bx, COLS_MAX
.cols_ok:
  or bx, bx
  jnz .cols_set
  mov bx, 80
.cols_set:
  mov [cols], bx
  shl bx, 1
  mov [row_bytes], bx
  xor bx, bx
  mov bl, [es:84h]              ; rows - 1 on EGA and VGA, 0 before them
  inc bx
  cmp bx, 2
  jae .rows_big
  mov bx, 25
.rows_big:
  cmp bx, ROWS_MAX
  jbe .rows_set
  mov bx, ROWS_MAX
.rows_set:
  mov [rows], bx
  ; flags: graphics unless a text mode; blink from the mode control value
  mov byte [flags], 0
  mov al, [mode]
  mov word [video_seg], 0B800h
  cmp al, 7
  jne .not_mono
  mov word [video_seg], 0B000h
  jmp .text
.not_mono:
  cmp al, 3
  jbe .text
  or byte [flags], 1
.text:
  test byte [es:65h], 20h
  jz .flags_done
  or byte [flags], 2
.flags_done:
  ; a new mode or size, or a request from dosinst: everything again
  cmp byte [refresh], 0
  jne .changed
  mov al, [mode]
  cmp al, [last_mode]
  jne .changed
  mov al, [cols]
  cmp al, [last_cols]
  jne .changed
  mov al, [rows]
  cmp al, [last_rows]
  jne .changed
  mov al, [flags]
  cmp al, [last_flags]
  je .same_mode
.changed:
  mov cx, 8
  call room
  jb .done
  mov byte [refresh], 0
  push ds
  pop es
  mov di, stage
  mov ax, 'M' * 256 + 0FEh
  stosw
  mov ax, 4
  stosw
  mov al, [mode]
  mov [last_mode], al
  stosb
  mov al, [cols]
  mov [last_cols], al
  stosb
  mov al, [rows]
  mov [last_rows], al
  stosb
  mov al, [flags]
  mov [last_flags], al
  stosb
  call send_stage
  mov word [last_cursor], 0FFFFh
  mov di, valid
  mov cx, ROWS_MAX
  xor al, al
  rep stosb
  mov ax, 40h
  mov es, ax
.same_mode:
  test byte [flags], 1
  jnz .done
  call look_cursor
  call look_rows
.done:
  ret

; The cursor of the page shown: its place, and whether it is hidden.
look_cursor:
  xor bx, bx
  mov bl, [es:62h]
  and bl, 7
  shl bx, 1
  mov dx, [es:50h + bx]         ; DL column, DH row
  mov al, 1
  test byte [es:61h], 20h       ; start line bit 5: no cursor
  jz .shown
  xor al, al
.shown:
  cmp dx, [last_cursor]
  jne .send
  cmp al, [last_visible]
  je .same
.send:
  push ax
  mov cx, 7
  call room
  pop ax
  jb .same
  mov [last_cursor], dx
  mov [last_visible], al
  push es
  push ds
  pop es
  mov di, stage
  push ax
  mov ax, 'C' * 256 + 0FEh
  stosw
  mov ax, 3
  stosw
  mov al, dl
  stosb
  mov al, dh
  stosb
  pop ax
  stosb
  pop es
  call send_stage
.same:
  ret

; Each row whose checksum changed, as long as the queue has room for it.
look_rows:
  mov si, [es:4Eh]              ; the page's offset in video memory
  mov ax, [video_seg]
  mov es, ax
  xor bx, bx                    ; the row
.row:
  cmp bx, [rows]
  jae .done
  ; checksum: s1 += word, s2 += s1
  push si
  mov cx, [cols]
  xor dx, dx
  xor bp, bp
.sum:
  es lodsw
  add dx, ax
  add bp, dx
  loop .sum
  pop si
  mov di, bx
  shl di, 1
  shl di, 1
  cmp byte [valid + bx], 0
  je .send
  cmp dx, [sums + di]
  jne .send
  cmp bp, [sums + di + 2]
  je .next
.send:
  push dx
  push bp
  push di
  push si
  call encode_row
  mov cx, di
  sub cx, stage
  call room
  pop si
  pop di
  pop bp
  pop dx
  jb .done
  mov [sums + di], dx
  mov [sums + di + 2], bp
  mov byte [valid + bx], 1
  call send_stage_length
.next:
  add si, [row_bytes]
  inc bx
  jmp .row
.done:
  mov ax, 40h
  mov es, ax
  ret

; Row BL from ES:SI into the stage as an 'R' frame; DI its end.
encode_row:
  mov di, stage
  mov ax, 'R' * 256 + 0FEh
  mov [di], ax
  mov [di + 4], bl
  add di, 5
  mov byte [cur_attr], 07h
  mov word [lit_pos], 0
  mov cx, [cols]
.cell:
  or cx, cx
  jz .end
  mov ax, [es:si]
  cmp ah, [cur_attr]
  je .attr_same
  mov word [lit_pos], 0
  mov byte [di], 0FFh
  mov [di + 1], ah
  add di, 2
  mov [cur_attr], ah
.attr_same:
  ; how many equal cells follow, up to 128
  mov dx, 1
  mov bp, si
.run:
  cmp dx, cx
  jae .run_end
  cmp dx, 128
  jae .run_end
  add bp, 2
  cmp [es:bp], ax
  jne .run_end
  inc dx
  jmp .run
.run_end:
  cmp dx, 3
  jb .literal
  mov word [lit_pos], 0
  mov ah, dl
  sub ah, 2
  or ah, 80h
  mov [di], ah
  mov [di + 1], al
  add di, 2
  sub cx, dx
  shl dx, 1
  add si, dx
  jmp .cell
.literal:
  mov bp, [lit_pos]
  or bp, bp
  jz .open
  cmp byte [ds:bp], 127
  jae .open
  inc byte [ds:bp]
  jmp .put
.open:
  mov [lit_pos], di
  mov byte [di], 0
  inc di
.put:
  mov [di], al
  inc di
  add si, 2
  dec cx
  jmp .cell
.end:
  mov ax, di
  sub ax, stage + 4
  mov [stage + 2], ax
  ret

; Carry set when the queue has no room for CX bytes.
room:
  push ax
  mov ax, [head]
  sub ax, [tail]
  and ax, RING - 1
  neg ax
  add ax, RING - 1              ; free bytes
  cmp ax, cx
  pop ax
  ret

; The stage up to DI into the queue (room has said yes), and the transmit
; interrupt on.
send_stage:
  mov cx, di
  sub cx, stage
send_stage_length:
  push bx
  push si
  mov si, stage
  mov bx, [head]
.copy:
  mov al, [si]
  mov [ring + bx], al
  inc si
  inc bx
  and bx, RING - 1
  loop .copy
  mov [head], bx
  mov dx, COM_BASE + 1
  mov al, 3                     ; received data and transmitter empty
  out dx, al
  pop si
  pop bx
  ret

; Keys from the key queue into the BIOS keyboard buffer while it has room.
feed_keys:
  push es
  mov ax, 40h
  mov es, ax
.next:
  mov si, [key_tail]
  cmp si, [key_head]
  je .done
  cli
  mov bx, [es:1Ch]
  mov dx, bx
  add dx, 2
  cmp dx, [es:82h]
  jb .in
  mov dx, [es:80h]
.in:
  cmp dx, [es:1Ah]
  je .full
  mov ax, [key_queue + si]
  mov [es:bx], ax
  mov [es:1Ch], dx
  sti
  add si, 2
  and si, KEYS * 2 - 1
  mov [key_tail], si
  jmp .next
.full:
  sti
.done:
  pop es
  ret

; ------------------------------------------------------------ COM1 interrupt
serial:
  push ax
  push bx
  push cx
  push dx
  push si
  push ds
  push cs
  pop ds
.again:
  mov dx, COM_BASE + 2
  in al, dx
  test al, 1
  jnz .eoi
  and al, 6
  cmp al, 2
  je .transmit
  cmp al, 4
  je .receive
  mov dx, COM_BASE + 5          ; line status
  cmp al, 6
  je .read
  mov dx, COM_BASE + 6          ; modem status
.read:
  in al, dx
  jmp .again
.transmit:
  mov cx, [burst]
  mov si, [tail]
.send:
  cmp si, [head]
  je .idle
  mov al, [ring + si]
  mov dx, COM_BASE
  out dx, al
  inc si
  and si, RING - 1
  loop .send
  mov [tail], si
  jmp .again
.idle:
  mov [tail], si
  mov dx, COM_BASE + 1
  mov al, 1
  out dx, al
  jmp .again
.receive:
  mov dx, COM_BASE
  in al, dx
  call received
  mov dx, COM_BASE + 5
  in al, dx
  test al, 1
  jnz .receive
  jmp .again
.eoi:
  mov al, 20h
  out 20h, al
  pop ds
  pop si
  pop dx
  pop cx
  pop bx
  pop ax
  iret

; One byte from dosinst.
received:
  cmp byte [rx_state], 1
  je .scan
  cmp byte [rx_state], 2
  je .ascii
  cmp al, 'K'
  jne .not_key
  mov byte [rx_state], 1
  ret
.not_key:
  cmp al, 'R'
  jne .ignore
  mov byte [refresh], 1
.ignore:
  ret
.scan:
  mov [rx_scan], al
  mov byte [rx_state], 2
  ret
.ascii:
  mov byte [rx_state], 0
  mov ah, [rx_scan]
  mov bx, [key_head]
  mov si, bx
  add si, 2
  and si, KEYS * 2 - 1
  cmp si, [key_tail]
  je .ignore                    ; the queue is full: the key is lost
  mov [key_queue + bx], ax
  mov [key_head], si
  ret

resident_end:

; ------------------------------------------------------------------ install
install:
  ; the token: the first word of the command tail, up to 32 characters
  mov si, 81h
  mov di, stage + 5
.skip:
  lodsb
  cmp al, ' '
  je .skip
  cmp al, 9
  je .skip
.token:
  cmp al, ' '
  jbe .token_end
  cmp di, stage + 5 + 32
  jae .token_end
  mov [di], al
  inc di
  lodsb
  jmp .token
.token_end:
  mov byte [stage + 4], VERSION
  mov word [stage], 'H' * 256 + 0FEh
  mov ax, di
  sub ax, stage + 4
  mov [stage + 2], ax
  push di

  ; COM1: 115200 baud, 8 bits, no parity, one stop bit
  mov dx, COM_BASE + 1
  xor al, al
  out dx, al                    ; no interrupts while it is set up
  mov dx, COM_BASE + 3
  mov al, 80h
  out dx, al
  mov dx, COM_BASE
  mov al, 1
  out dx, al
  inc dx
  xor al, al
  out dx, al
  mov dx, COM_BASE + 3
  mov al, 03h
  out dx, al
  mov dx, COM_BASE + 2
  mov al, 07h                   ; FIFOs on and cleared
  out dx, al
  in al, dx
  and al, 0C0h
  cmp al, 0C0h
  jne .no_fifo
  mov word [burst], 16
.no_fifo:
  mov dx, COM_BASE + 4
  mov al, 0Bh                   ; DTR, RTS, OUT2 (the interrupt line)
  out dx, al
  mov dx, COM_BASE + 5
  in al, dx
  mov dx, COM_BASE
  in al, dx

  mov ax, 351Ch
  int 21h
  mov [old_1c], bx
  mov [old_1c + 2], es
  mov ax, 350Ch
  int 21h
  mov [old_0c], bx
  mov [old_0c + 2], es
  mov dx, serial
  mov ax, 250Ch
  int 21h
  in al, 21h
  and al, 0EFh                  ; IRQ 4 unmasked
  out 21h, al

  pop di
  call send_stage
  mov dx, tick
  mov ax, 251Ch
  int 21h

  ; the environment is not needed
  mov es, [2Ch]
  mov ah, 49h
  int 21h
  mov dx, (resident_end - $$ + 100h + 15) / 16
  mov ax, 3100h
  int 21h
