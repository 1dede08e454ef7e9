vga
