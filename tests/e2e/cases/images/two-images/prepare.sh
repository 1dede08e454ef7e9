# Two images: XCOPY joins a part from each, with the disk prompt between,
# then CONTINUE goes on with a script on the second.
. "$CASE/../lib.sh"
need_image_tools
mkdir -p c/APP/DATA src || exit 1
head -c 50000 /dev/urandom > src/PART.1
head -c 70000 /dev/urandom > src/PART.2
cat src/PART.1 src/PART.2 > src/JOINED.DAT
make_image one.img 1440 DISK1
make_image two.img 720 DISK2
put one.img src/PART.1 PART.1
mmd -i two.img ::DATA || exit 1
put two.img src/PART.2 DATA/PART.2
put_text one.img INSTALL.TXT 'DIR 0 APP
XCOPY JOINED.DAT
DISK1 PART.1
DISK2 data\part.2
END
CONTINUE DISK2 NEXT.TXT
'
put_text two.img NEXT.TXT 'COPY DISK2 DATA\PART.2
'
record_sums
