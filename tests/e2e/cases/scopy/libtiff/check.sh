# The unpacked file is the sample, byte for byte.
set -e
[ "$(wc -c < expected.raw)" -eq 21000 ]
cmp expected.raw c/APP/DATA.RAW
