# The demo set from examples/, with its DOS program assembled at build time
# on the third disk, and an empty drive C:. The demo's search path is a DOS
# one, so DOSBox is named by a link.
command -v dosbox >/dev/null 2>&1 && [ -f "$DOS_PROGRAMS/DEMOCFG.COM" ] || exit 77
cp -R "$SOURCE/examples/demo" disks && mkdir c home tmp
cp "$DOS_PROGRAMS/DEMOCFG.COM" disks/disk3/
ln -s "$(command -v dosbox)" dosbox
