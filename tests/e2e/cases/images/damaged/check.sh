# Every damaged image ends the run within a second and none is changed.
. "$CASE/../lib.sh"
for image in loop range short nospc truncated random; do
  timeout 1 "$DOSINST" -d C:=c --env 'APP=C:\APP' -k "$image.img" </dev/null >/dev/null 2>&1
  [ $? -lt 124 ] || exit 1
done
sums_unchanged || exit 1
# dosinst-check reads each COPY source to its end, as the run does, and
# reports every damaged chain.
for image in loop range short; do
  printf '%s\n' \
    "$image.img/install.txt:1: warning: DIR: no SET, SET_PATH or DIR line before this one defines APP; a run stops unless the DOS environment holds it" \
    "$image.img/install.txt:2: error: COPY: file 'DATA.BIN' cannot be read to its end" \
    "1 error, 1 warning in 1 script" > .want
  "$DOSINST_CHECK" -k "$image.img" > .got 2>&1
  [ $? = 1 ] && cmp -s .want .got || { echo "dosinst-check -k $image.img:"; cat .got; exit 1; }
done
