# Two folder drives: the configuration, written after the proposals, mounts
# both and holds the lines of autoexec.new; the files are installed.
sed "s|$PWD|{T}|g" dosbox.conf | diff "$CASE/dosbox.conf" - &&
  tr -d '\r' < c/APP/autoexec.new | diff - "$CASE/autoexec.new" &&
  cmp disk/F.TXT c/APP/F.TXT && cmp disk/README.TXT c/APP/README.TXT && cmp disk/G.TXT d/DATA/G.TXT
