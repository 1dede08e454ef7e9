# LABEL.COM on an image labelled INSTALLDISK, given without LABEL=: DOSBox
# mounts the image as the floppy it is and starts the program from it.
. "$CASE/../common.sh"
. "$CASE/../../images/lib.sh"
need_image_tools
mkdir disk || exit 1
needs LABEL.COM
make_image disk.img 1440 INSTALLDISK
put disk.img disk/LABEL.COM LABEL.COM
put_text disk.img INSTALL.TXT 'EXECUTE INSTALLD.ISK label
DIR 0 STOP
'
rm -r disk
record_sums
