# A file of 100 MiB, packed by dosinst-pack: blocks of random bytes, of one
# byte, of text and of short runs, so that the packer settles its records
# across many windows of every kind.
set -e
{
  i=0
  while [ $i -lt 10 ]; do
    head -c 3000000 /dev/urandom
    head -c 2000000 /dev/zero
    yes 'COPY DISK1 README.TXT   ' | head -c 3000000
    yes 'aaaabbbbbbbbccd' | head -c 2485760
    i=$((i + 1))
  done
} > BIG.RAW
[ "$(wc -c < BIG.RAW)" -eq 104857600 ]
"$DOSINST_PACK" -o disk/BIG.PAK BIG.RAW
