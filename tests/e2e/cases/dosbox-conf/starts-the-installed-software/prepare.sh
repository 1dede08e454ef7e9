# Drive D: is a floppy image written in place; drive C:'s folder has a blank
# and a percent sign in its path.
for tool in dosbox mkfs.fat mdir mtype; do command -v "$tool" >/dev/null 2>&1 || exit 77; done
mkfs.fat -C d.img 1440 >/dev/null
