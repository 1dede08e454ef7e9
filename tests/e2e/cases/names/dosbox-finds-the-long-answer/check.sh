# DOSBox, running on drive C: after the installation, finds the copied file
# under the directory that autoexec.new names.
set -e
dir=$(tr -d '\r' < c/MYLONGDI/autoexec.new | sed -n 's/^set APP=//p')
[ "$dir" = 'C:\MYLONGDIRECTORY' ]
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
cat > "$home/dosbox.conf" <<CONF
[sdl]
output=surface
[autoexec]
mount c "$PWD/c"
type $dir\\F.TXT > C:\\OUT.TXT
exit
CONF
HOME=$home SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 dosbox -conf "$home/dosbox.conf" >/dev/null 2>&1
tr -d '\r' < c/OUT.TXT | grep -qx hello
