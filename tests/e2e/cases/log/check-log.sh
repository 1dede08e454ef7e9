# Checks the run log $1 line by line against the drives as the run left them:
# every line is one JSON object; every file written is as the log says (size
# and SHA-256 recomputed) — the file itself, or, when the run touched it
# again, the copy kept before the next touch; deleted files are gone;
# directories made exist. Sourced by the cases' check.sh; needs jq.
check_log() {
  log=$1
  number=0
  while IFS= read -r line; do
    number=$((number + 1))
    printf '%s' "$line" | jq -e 'type == "object" and (.event | type == "string")' > /dev/null ||
      { echo "$log:$number: not a JSON object with an event: $line"; return 1; }
  done < "$log"
  [ "$(head -n1 "$log" | jq -r .event)" = start ] || { echo "$log: does not begin with start"; return 1; }
  # Newest first, each check with the file that holds what the event wrote.
  jq -rs --arg kept "$log.d" '
    reverse | reduce .[] as $e ({m: {}, out: []};
      ($e.host // "") as $h | (.m[$h] // $h) as $w
      | if ($e.event | test("^file_(created|replaced|appended)$")) then
          .out += [[$e.event, $h, $w, $e.sha256, ($e.bytes | tostring)]]
        elif $e.event == "file_opened" or $e.event == "file_deleted" then
          (if $e.event == "file_deleted" and $w == $h then .out += [["gone", $h, $h, "", ""]] else . end)
          | .m[$h] = (if $e.kept then $kept + "/" + $e.kept else "ABSENT" end)
        elif $e.event == "directory_created" then .out += [["dir", $h, $h, "", ""]]
        else . end)
    | .out[] | join("\u001f")' "$log" > "$log.checks" || return 1
  sep=$(printf '\037')
  while IFS=$sep read -r event host where sha bytes; do
    case $event in
      gone) [ ! -e "$host" ] || { echo "file_deleted $host: still there"; return 1; } ;;
      dir) [ -d "$host" ] || { echo "directory_created $host: no such directory"; return 1; } ;;
      *)
        [ "$where" != ABSENT ] && [ -f "$where" ] || { echo "$event $host: no such file"; return 1; }
        [ "$(sha256sum < "$where" | cut -d' ' -f1)" = "$sha" ] || { echo "$event $host: SHA-256 differs"; return 1; }
        [ "$(stat -c %s "$where")" = "$bytes" ] || { echo "$event $host: size differs"; return 1; }
        ;;
    esac
  done < "$log.checks"
  [ -s "$log.checks" ] || { echo "$log: records nothing"; return 1; }
  rm -f "$log.checks"
}
