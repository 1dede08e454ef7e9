# The refused images are unchanged; the full ones are clean, the full root
# without the new file, the full disk with what fitted (when the row wrote it).
. "$CASE/../lib.sh"
export MTOOLS_NO_VFAT=1
kill "$(cat lock.pid)" 2>/dev/null
sha256sum -c --quiet .sums && fsck_clean rootfull.img 0 && fsck_clean small.img 0 || exit 1
! mtype -i rootfull.img ::NEW.TXT >/dev/null 2>&1 && [ "$(mdir -b -i rootfull.img :: | wc -l)" = 112 ] || exit 1
mtype -i small.img ::NEW.TXT > new 2>/dev/null || exit 0
cmp new disk/NEW.TXT && mtype -i small.img ::BIG.BIN > big && size=$(wc -c < big) && [ "$size" -gt 0 ] &&
  [ "$size" -lt 400000 ] && head -c "$size" disk/BIG.BIN | cmp - big
