# Every crafted log is refused before anything changes: C:\X.TXT, which
# each would remove, stays, and nothing outside is touched or read.
check() {
  "$DOSINST" --undo "$1" > out 2> err
  status=$?
  [ $status = 1 ] && [ ! -s out ] && [ "$(cat err)" = "dosinst: $2; nothing undone" ] ||
    { echo "$1: status $status"; cat out err; exit 1; }
}
check dots.log 'the log names C:\..\outside\VICTIM.TXT, which is no plain path of a drive'
check drive.log 'the log names D:\X.TXT, which lies on none of its drives'
check kept.log "the log keeps C:\\Y.TXT as '../outside/VICTIM.TXT', which is no file of its folder"
check kept-dots.log "the log keeps C:\\Y.TXT as '..', which is no file of its folder"
check dir.log 'the log names C:\..\outside\EMPTY, which is no plain path of a drive'
[ "$(cat c/X.TXT)" = mine ] && [ "$(cat outside/VICTIM.TXT)" = victim ] && [ -d outside/EMPTY ] &&
  [ ! -e c/Y.TXT ] && [ "$(ls c)" = X.TXT ] || { echo "changed:"; ls -R c outside; exit 1; }
