# Every damaged image ends the run within a second and none is changed.
. "$CASE/../lib.sh"
for image in loop range short nospc truncated random; do
  timeout 1 "$DOSINST" -d C:=c --env 'APP=C:\APP' -k "$image.img" </dev/null >/dev/null 2>&1
  [ $? -lt 124 ] || exit 1
done
sums_unchanged
