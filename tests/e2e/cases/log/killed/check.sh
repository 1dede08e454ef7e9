# The run above refused a log that exists. Here a run is killed with SIGKILL
# in the middle of a 200 MiB copy: its log is whole up to its last line, which
# is the opening of the file being copied, and --undo takes the run back.
SIZE=209715200
truncate -s $SIZE d1/BIG.DAT || exit 1
"$DOSINST" -d C:=c -k D1=d1 --answers answers.txt --unattended --log run.log > /dev/null &
pid=$!
tries=0
until [ -s c/APP/BIG.DAT ]; do
  tries=$((tries + 1))
  [ $tries -lt 5000 ] || { kill -9 $pid; echo "the copy never started"; exit 1; }
  sleep 0.001
done
kill -9 $pid
{ wait $pid; } 2> /dev/null
[ $? = 137 ] || { echo "the run was not killed"; exit 1; }
copied=$(stat -c %s c/APP/BIG.DAT)
[ "$copied" -lt $SIZE ] || { echo "the copy ended before the kill"; exit 1; }
[ "$(tail -c 1 run.log | od -An -c | tr -d ' ')" = '\n' ] || { echo "the last line is not whole"; exit 1; }
while IFS= read -r line; do
  printf '%s' "$line" | jq -e 'type == "object"' > /dev/null || { echo "not a JSON object: $line"; exit 1; }
done < run.log
[ "$(jq -r .event run.log | tr '\n' ' ')" = "start directory_created file_opened " ] || { echo "events: $(jq -r .event run.log)"; exit 1; }
[ "$(tail -n1 run.log | jq -r .host)" = "$PWD/c/APP/BIG.DAT" ] || exit 1
"$DOSINST" --undo run.log > undo.out || { echo "undo: status $?"; exit 1; }
printf 'removed %s\nremoved directory %s\n' "$PWD/c/APP/BIG.DAT" "$PWD/c/APP" | diff - undo.out &&
  [ -z "$(ls -A c)" ] && rm d1/BIG.DAT
