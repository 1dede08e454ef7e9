# Images whose labels are 8 and 11 characters, one with a blank, and none.
. "$CASE/../lib.sh"
need_image_tools
for entry in eight:INSTALL1 eleven:INSTALLDISK blank:"DISK 1" none: right:DISK1; do
  name=${entry%%:*} label=${entry#*:}
  make_image "$name.img" 360 "$label"
  # The oracle: what mlabel reads is what was written.
  shown=$(mlabel -s -i "$name.img" | sed 's/^ *Volume label is //; s/ *$//')
  case "$label" in
    "") echo "$shown" | grep -q 'has no label' || exit 1 ;;
    *) [ "$shown" = "$label" ] || exit 1 ;;
  esac
  put_text "$name.img" INSTALL.TXT "CONTINUE NOPE x.txt
"
done
# A label holding an escape sequence (clear the screen) in its root entry.
make_image escape.img 360 ABCDEFGH
[ "$(od -An -c -j2560 -N8 escape.img | tr -d ' ')" = ABCDEFGH ] || exit 1
printf '\033[2J' | dd of=escape.img bs=1 seek=2561 conv=notrunc 2>/dev/null || exit 1
put_text escape.img INSTALL.TXT "CONTINUE NOPE x.txt
"
put_text right.img INSTALL.TXT "CONTINUE DISK1 next.txt
"
put_text right.img NEXT.TXT "hello
"
record_sums
