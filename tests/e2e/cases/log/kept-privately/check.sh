# The copy kept beside the log is its owner's alone, folder and file, and
# undo puts the file back with its own permissions.
mode() { stat -c %a "$1"; }
[ "$(mode logs/run.log.d)" = 700 ] || { echo "run.log.d is $(mode logs/run.log.d)"; exit 1; }
[ "$(mode logs/run.log.d/1)" = 600 ] || { echo "the kept copy is $(mode logs/run.log.d/1)"; exit 1; }
[ "$(jq -r 'select(.event == "file_opened") | .kept_mode' logs/run.log)" = 420 ] || exit 1
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
  ! setpriv --reuid=65534 --regid=65534 --clear-groups cat logs/run.log.d/1 2>/dev/null ||
    { echo "nobody reads the kept copy"; exit 1; }
fi
"$DOSINST" --undo logs/run.log > /dev/null || exit 1
[ "$(cat c/private/FILE.TXT)" = old ] && [ "$(mode c/private/FILE.TXT)" = 644 ]
