#!/usr/bin/env bash
# Builds the Debian package of the build directory $1 into a temporary
# directory and reviews it with lintian, pedantic and informational tags
# included. Every tag it reports must be a line of lintian-justified beside
# this script (the tag as lintian prints it after "X: dosinst: "), and every
# line there must be explained in docs/packaging.md.
set -uo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
justified=$here/lintian-justified
explained=$here/../../docs/packaging.md
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "lintian: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work" >/dev/null 2>"$work/cpack.err") || fail "cpack failed: $(cat "$work/cpack.err")"
deb=$(ls "$work"/dosinst_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || fail "cpack wrote no package"

lintian --pedantic -I --no-tag-display-limit "$deb" > "$work/out" 2> "$work/err"
# 1: tags were found, which the list decides on; more: lintian itself failed.
[ $? -le 1 ] || fail "lintian failed: $(cat "$work/err")"
sed 's/^[A-Z]: dosinst[^:]*: //' "$work/out" | sort -u > "$work/tags"
grep -v -e '^#' -e '^$' "$justified" | sort -u > "$work/justified"

status=0
while IFS= read -r tag; do
  grep -qF -- "$tag" "$explained" || { echo "lintian: justified but not explained in docs/packaging.md: $tag" >&2; status=1; }
done < "$work/justified"
unjustified=$(comm -23 "$work/tags" "$work/justified")
if [ -n "$unjustified" ]; then
  echo "lintian: tags that are not justified:" >&2
  echo "$unjustified" >&2
  status=1
fi
gone=$(comm -13 "$work/tags" "$work/justified")
[ -z "$gone" ] || echo "lintian: justified tags no longer reported (the list may lose them): $gone"
[ $status -ne 0 ] || echo "lintian: $(basename "$deb"): $(wc -l < "$work/tags") tags, each justified"
exit $status
