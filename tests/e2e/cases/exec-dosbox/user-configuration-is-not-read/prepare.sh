# The user's own DOSBox configurations, under every name DOSBox 0.74 looks
# for, each with an autoexec that would write into drive C:.
. "$CASE/../common.sh"
needs TAIL.COM
mkdir -p home/.dosbox || exit 1
for name in dosbox-0.74-3.conf dosbox-0.74-2.conf dosbox-0.74.conf dosbox-SVN.conf; do
  printf '[autoexec]\r\nmount e "%s/c"\r\necho user > E:\\USER.TXT\r\n' "$PWD" > "home/.dosbox/$name"
done
(cd home/.dosbox && sha256sum ./*.conf) > .confs
