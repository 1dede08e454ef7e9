# The configuration mounts drive C: (a folder), D: and E: (images) and holds the
# lines of autoexec.new. DOSBox started on it, with commands added after them
# that look for every installed file, finds each of them, with the
# environment that autoexec.new sets, in the install directory.
export MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=1
sed "s|$PWD|{T}|g" dosbox.conf | diff "$CASE/dosbox.conf" - || exit 1
[ "$(mtype -i d.img ::DATA/G.TXT)" = "$(cat disk/G.TXT)" ] &&
  [ "$(mtype -i e.img@@1M ::SAVES/H.TXT)" = "$(cat disk/H.TXT)" ] || exit 1

home=$(mktemp -d)
dosbox=
# DOSBox runs in a process group of its own, ended whatever happens here.
trap '[ -n "$dosbox" ] && kill -KILL -- "-$dosbox" 2>/dev/null; rm -rf "$home"' EXIT
trap 'exit 1' HUP INT TERM
cp dosbox.conf "$home/dosbox.conf"
for file in C:\\APP\\F.TXT C:\\APP\\README.TXT C:\\APP\\AUTOEXEC.NEW C:\\APP\\CONFIG.NEW D:\\DATA\\G.TXT E:\\SAVES\\H.TXT; do
  printf 'if exist %s echo %s>>C:\\FOUND.TXT\n' "$file" "$file"
done >> "$home/dosbox.conf"
printf 'cd>>C:\\FOUND.TXT\nset>>C:\\FOUND.TXT\nexit\n' >> "$home/dosbox.conf"
HOME=$home SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  setsid timeout -k 5 60 dosbox -conf "$home/dosbox.conf" > "$home/log" 2>&1 &
dosbox=$!
wait "$dosbox"
status=$?
dosbox=
[ "$status" = 0 ] && [ -f "c drive 100%/FOUND.TXT" ] || { echo "DOSBox stopped ($status):"; tail -3 "$home/log"; exit 1; }
tr -d '\r' < "c drive 100%/FOUND.TXT" | diff "$CASE/found" -
