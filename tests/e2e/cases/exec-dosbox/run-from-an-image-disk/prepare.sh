# TAIL.COM in a subdirectory of an image that the script names by its own
# label: RUN hands its command line to DOSBox, which mounts the image as the
# floppy it is and finds the program there.
. "$CASE/../common.sh"
. "$CASE/../../images/lib.sh"
need_image_tools
mkdir disk || exit 1
needs TAIL.COM
make_image disk.img 1440 DISK1
mmd -i disk.img ::BIN || exit 1
put disk.img disk/TAIL.COM BIN/TAIL.COM
put_text disk.img INSTALL.TXT 'SET 0 APP C:\APP Where? [%s] 
RUN DISK1 bin\tail from the image 100% @x #app
DIR 0 STOP
'
rm -r disk
record_sums
