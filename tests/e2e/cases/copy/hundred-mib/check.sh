[ "$(ls c/APP)" = BIG.BIN ] && cmp disk/BIG.BIN c/APP/BIG.BIN
