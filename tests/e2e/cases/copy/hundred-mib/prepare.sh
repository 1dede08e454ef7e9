head -c 104857600 /dev/urandom > disk/BIG.BIN
