# TAIL.COM in a folder of a zip that is one disk, labelled on the command
# line: the members are lent to DOSBox as a folder, with that label, and
# RUN finds the program there.
. "$CASE/../../exec-dosbox/common.sh"
. "$CASE/../lib.sh"
need_tools zip
mkdir -p disk/BIN || exit 1
needs TAIL.COM
mv disk/TAIL.COM disk/BIN/ || exit 1
printf 'SET 0 APP C:\\APP Where? [%%s] \r\nRUN DISK1 bin\\tail from the image 100%% @x #app\r\nDIR 0 STOP\r\n' > disk/INSTALL.TXT
(cd disk && zip -qr ../disk.zip INSTALL.TXT BIN) || exit 1
rm -r disk
sha256sum disk.zip > .sums || exit 1
