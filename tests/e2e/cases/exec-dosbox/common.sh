# Shared by the cases that run real DOSBox: sourced by their prepare.sh and
# check.sh, which run in the case's directory.

# needs PROGRAM...: skips the case unless DOSBox is installed and the named
# DOS programs have been assembled; puts them on the disk in disk/.
needs() {
  command -v dosbox >/dev/null 2>&1 || exit 77
  for program in "$@"; do
    [ -f "$DOS_PROGRAMS/$program" ] || exit 77
    cp "$DOS_PROGRAMS/$program" disk/
  done
}

# The files under the case's expected/ are in the tree with that content;
# beyond them, the tree holds only what before/ and the disk programs were;
# DOSBox left nothing in HOME or TMPDIR.
check_tree() {
  check_files && check_clean
}

check_files() {
  failed=0
  for file in $(cd "$CASE/expected" && find . -type f); do
    if ! cmp -s "$CASE/expected/$file" "$file"; then
      echo "differs or missing: $file"
      od -c "$file" 2>/dev/null | head -5
      failed=1
    fi
  done
  for file in $(find . -type f); do
    [ -f "$CASE/expected/$file" ] || [ -f "$CASE/before/$file" ] && continue
    case "$file" in ./disk/*.COM) cmp -s "$file" "$DOS_PROGRAMS/${file#./disk/}" && continue ;; esac
    echo "left behind: $file"
    failed=1
  done
  return $failed
}

check_clean() {
  failed=0
  for dir in home tmp; do
    if [ -n "$(ls -A "$dir")" ]; then
      echo "left in $dir: $(ls -A "$dir")"
      failed=1
    fi
  done
  return $failed
}
