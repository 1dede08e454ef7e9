. "$CASE/../common.sh"
check_tree || exit 1
# What INT 10h answers on the machine type of each other profile: AL and BL
# of the display-combination call, BL and CL of the EGA information call,
# the video mode.
while read -r profile answer; do
  "$DOSINST" --no-log --video "$profile" -d C:=c -k DISK1=disk >/dev/null </dev/null
  got=$(tr -d '\r' < c/VIDEO.TXT)
  if [ "$got" != "$answer" ]; then
    echo "--video $profile: got '$got', expected '$answer'"
    exit 1
  fi
done <<END
mcga-mono 1A 08 03 09 03
ega-mono 00 00 03 09 03
cga 00 00 10 00 03
hercules 00 00 10 00 07
mda 00 00 10 00 07
END
check_clean
