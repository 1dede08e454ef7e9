# Logs that name places off their drives: a ".." step out of C:, a drive
# the start does not name, a kept copy outside the log's folder, a directory
# outside. Each also names a file of C: that undo could remove, so that
# "nothing undone" shows.
mkdir -p c outside/EMPTY && printf 'mine\n' > c/X.TXT && printf 'victim\n' > outside/VICTIM.TXT || exit 1
sum() { sha256sum "$1" | cut -d' ' -f1; }
X=$(sum c/X.TXT) V=$(sum outside/VICTIM.TXT)
start='{"event":"start","roots":["C:'$PWD'/c"]}'
created() { printf '{"event":"file_created","dos":"%s","host":"","at":"%s","bytes":1,"sha256":"%s"}\n' "$1" "$1" "$2"; }
log() { mkdir -p "$1.d" && { echo "$start"; created 'C:\\X.TXT' "$X"; cat; } > "$1"; }
created 'C:\\..\\outside\\VICTIM.TXT' "$V" | log dots.log
created 'D:\\X.TXT' "$X" | log drive.log
printf '{"event":"file_deleted","dos":"C:\\\\Y.TXT","host":"","at":"C:\\\\Y.TXT","kept":"../outside/VICTIM.TXT"}\n' | log kept.log
printf '{"event":"file_deleted","dos":"C:\\\\Y.TXT","host":"","at":"C:\\\\Y.TXT","kept":".."}\n' | log kept-dots.log
printf '{"event":"directory_created","dos":"C:\\\\..\\\\outside\\\\EMPTY","host":"","at":"C:\\\\..\\\\outside\\\\EMPTY"}\n' | log dir.log
