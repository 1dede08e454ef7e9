# The demo set as the build lays it out, its DOS programs assembled on its
# disks, and a fresh drive C: whose AUTOEXEC.BAT sets the DOS search path.
# The case runs without a host PATH, so DOSBox is named by a link.
command -v dosbox >/dev/null 2>&1 && [ -d "$DOS_PROGRAMS/demo" ] || exit 77
cp -R "$DOS_PROGRAMS/demo" disks && mkdir c home tmp
printf '@ECHO OFF\r\nPATH C:\\DOS\r\n' > c/AUTOEXEC.BAT
ln -s "$(command -v dosbox)" dosbox
