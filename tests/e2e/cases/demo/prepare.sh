# The demo set from examples/, with its DOS program assembled at build time
# on the third disk, and a fresh drive C: whose AUTOEXEC.BAT sets the DOS
# search path. The case runs without a host PATH, so DOSBox is named by a link.
command -v dosbox >/dev/null 2>&1 && [ -f "$DOS_PROGRAMS/DEMOCFG.COM" ] || exit 77
cp -R "$SOURCE/examples/demo" disks && mkdir c home tmp
printf '@ECHO OFF\r\nPATH C:\\DOS\r\n' > c/AUTOEXEC.BAT
cp "$DOS_PROGRAMS/DEMOCFG.COM" disks/disk3/
ln -s "$(command -v dosbox)" dosbox
