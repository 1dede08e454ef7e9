# Every copy is byte for byte its source, and nothing else is there.
[ "$(ls c/APP | tr '\n' ' ')" = "B0.BIN B16383.BIN B16384.BIN B16385.BIN B32768.BIN " ] || exit 1
for n in 0 16383 16384 16385 32768; do cmp disk/B$n.BIN c/APP/B$n.BIN || exit 1; done
