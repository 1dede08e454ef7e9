# Drive C: and the disk D1, a link to C:, and a folder outside both.
mkdir -p c/sub d1 outside || exit 1
printf 'DIR 0 APP\n' > d1/install.txt
ln -s c to-c || exit 1
