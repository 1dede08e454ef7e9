# Sources of the sizes around one block of 16384 bytes.
for n in 0 16383 16384 16385 32768; do head -c $n /dev/urandom > disk/B$n.BIN || exit 1; done
