# Directory links planted in C: after the installation, to a folder the
# undoing user may write, holding what undo looks for (the installed files
# with their contents, an empty SUB): undo refuses before it changes
# anything, as the user nobody and as root. The links: C:\APP itself, and
# C:\APP\SUB inside the real C:\APP.
as() {
  if [ "$1" = nobody ] && [ "$(id -u)" = 0 ]; then shift; setpriv --reuid=65534 --regid=65534 --clear-groups -- "$@"
  else shift; "$@"; fi
}
# Nobody must reach the folders: the run's directory and the one above it.
chmod 755 . .. && users=nobody
[ "$(id -u)" = 0 ] && command -v setpriv > /dev/null && users="nobody root"
[ "$(id -u)" = 0 ] && ! command -v setpriv > /dev/null && users=root
for user in $users; do
  for plant in app sub; do
    rm -rf t && mkdir t && cp -a "$CASE/../replace-append-delete/before/." t/ && mkdir t/logs t/outside || exit 1
    [ $user = nobody ] && [ "$(id -u)" = 0 ] && chown -R 65534:65534 t
    (cd t && as $user "$DOSINST" -d C:=c -k D1=d1 --answers answers.txt --unattended --log logs/run.log > /dev/null) ||
      { echo "$user: install failed"; exit 1; }
    if [ $plant = app ]; then
      cp -a t/c/APP/. t/outside/ && mv t/c/APP t/c/APP.real && ln -s ../outside t/c/APP
    else
      mv t/c/APP/SUB t/outside/ && ln -s ../../outside/SUB t/c/APP/SUB
    fi || exit 1
    [ $user = nobody ] && [ "$(id -u)" = 0 ] && chown -hR 65534:65534 t/outside t/c
    before=$(cd t/outside && find . -printf '%p %y %m %s\n' | sort; cat $(find . -type f | sort) 2> /dev/null)
    (cd t && as $user "$DOSINST" --undo logs/run.log > undo.out 2>&1)
    status=$?
    after=$(cd t/outside && find . -printf '%p %y %m %s\n' | sort; cat $(find . -type f | sort) 2> /dev/null)
    [ $status = 1 ] && [ "$before" = "$after" ] && grep -q "which leads out of its drive; nothing undone" t/undo.out ||
      { echo "$user, link at $plant: status $status"; cat t/undo.out; echo "$after"; exit 1; }
  done
done
rm -rf t
