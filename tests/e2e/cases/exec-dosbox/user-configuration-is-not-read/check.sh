# The program ran, the user's configurations were neither read nor changed,
# and nothing else was left in HOME or beside the drives.
. "$CASE/../common.sh"
(cd home/.dosbox && sha256sum -c --quiet "$OLDPWD/.confs") || exit 1
[ "$(ls home/.dosbox | wc -l)" = 4 ] || exit 1
rm -r home/.dosbox .confs
check_tree
