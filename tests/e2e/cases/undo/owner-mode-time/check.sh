# Root's undo puts back every file replaced, appended to or deleted owned by
# its owner, with its mode and its time.
"$DOSINST" --undo run.log > undo.out || { echo "undo: status $?"; cat undo.out; exit 1; }
(cd c && find . -type f -printf '%p %u %g %m %T@\n' | sort) | diff c.before - || exit 1
[ "$(jq -r 'select(.event == "file_deleted") | .kept_uid' run.log)" = 65534 ]
