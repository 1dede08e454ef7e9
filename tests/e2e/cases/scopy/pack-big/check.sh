set -e
cmp BIG.RAW c/APP/BIG.DAT
[ "$(wc -c < disk/BIG.PAK)" -le $((104857600 + 104857600 / 128)) ]
