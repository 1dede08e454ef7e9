# The images of ../writes, the FAT16 one's files copied out as they were.
. "$CASE/../writes/prepare.sh"
tree fat16.img $FAT16_AT before
