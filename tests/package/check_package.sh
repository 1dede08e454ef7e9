#!/usr/bin/env bash
# Builds the Debian package of the build directory $1 into a temporary
# directory and checks its control fields and its contents with dpkg-deb.
# With --install it also installs the package, runs what it installed and
# removes it again (CI does this; it needs root).
set -euo pipefail
build=$1
version=$2
install=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "package: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work" >/dev/null) || fail "cpack failed"
deb=$(ls "$work"/dosinst_"$version"_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || fail "no dosinst_${version}_*.deb in $(ls "$work")"

info=$(dpkg-deb --info "$deb")
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = dosinst ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
field Depends | grep -q 'libc6' || fail "Depends lacks libc6: $(field Depends)"
# The programs and modules carry the C++ runtime themselves.
! field Depends | grep -q 'libstdc++' || fail "Depends names libstdc++, which is linked in: $(field Depends)"
# The archive decoder and the digest are private modules, loaded when an
# archive is opened or a log written: their libraries are dependencies all
# the same.
field Depends | grep -q 'libarchive13' || fail "Depends lacks libarchive13: $(field Depends)"
field Depends | grep -q 'libssl3' || fail "Depends lacks libssl3 (libcrypto): $(field Depends)"
[ "$(field Recommends)" = "dosbox, bubblewrap" ] || fail "Recommends: $(field Recommends)"
[ "$(field Suggests)" = "mtools, dosfstools" ] || fail "Suggests: $(field Suggests)"
echo "$info" | grep -q 'Description: carries out the installation scripts' || fail "no description"

contents=$(dpkg-deb --contents "$deb" | awk '{print $6}')
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)
for path in ./usr/bin/dosinst ./usr/bin/dosinst-pack ./usr/bin/dosinst-check ./usr/share/man/man1/dosinst.1.gz \
            ./usr/share/man/man1/dosinst-pack.1.gz ./usr/share/man/man1/dosinst-check.1.gz \
            ./usr/share/doc/dosinst/copyright ./usr/share/doc/dosinst/changelog.gz \
            ./usr/share/doc/dosinst/users.md ./usr/share/doc/dosinst/scripts.md \
            ./usr/share/doc/dosinst/demo/disk1/install.txt ./usr/share/doc/dosinst/demo/disk1/ravix.com \
            ./usr/share/doc/dosinst/demo/disk3/DEMOCFG.COM \
            "./usr/lib/$multiarch/dosinst/dosinst-archive.so" "./usr/lib/$multiarch/dosinst/dosinst-digest.so"; do
  echo "$contents" | grep -qx "$path" || fail "$path is not in the package"
done
# The manual pages name the paths the package installs, not those of
# another prefix.
pages=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO --wildcards './usr/share/man/man1/*.1.gz' | gzip -dc)
echo "$pages" | grep -q '/usr/share/doc/dosinst/users\.md' || fail "the manual pages do not name /usr/share/doc/dosinst/users.md"
if echo "$pages" | grep -E '/usr/local|@[A-Z]+@' >/dev/null; then
  fail "the manual pages name paths of another prefix: $(echo "$pages" | grep -E '/usr/local|@[A-Z]+@')"
fi
# Nothing of the build or the tests is packaged.
if echo "$contents" | grep -E 'gtest|unit_tests|e2e_tests|\.a$|include/' >/dev/null; then
  fail "the package holds build files: $(echo "$contents" | grep -E 'gtest|unit_tests|e2e_tests|\.a$|include/')"
fi

if [ "$install" = --install ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo dpkg -i "$deb" >/dev/null || fail "dpkg -i failed"
  /usr/bin/dosinst --version | head -1 | grep -qx "dosinst $version" || fail "installed dosinst --version"
  /usr/bin/dosinst-pack --version | head -1 | grep -qx "dosinst-pack $version" || fail "installed dosinst-pack"
  /usr/bin/dosinst-check --version | head -1 | grep -qx "dosinst-check $version" || fail "installed dosinst-check"
  [ -f /usr/share/man/man1/dosinst.1.gz ] || fail "manual page not installed"
  # A set from a zip: the installed program finds its archive decoder.
  mkdir -p "$work/set" "$work/c/APP"
  printf 'DIR 0 APP\r\nCOPY DISK1 A.DAT\r\n' > "$work/set/INSTALL.TXT"
  printf 'the data\r\n' > "$work/set/A.DAT"
  if command -v zip >/dev/null; then
    (cd "$work/set" && zip -q ../set.zip INSTALL.TXT A.DAT) || fail "zip failed"
    /usr/bin/dosinst --no-log -d "C:=$work/c" --env 'APP=C:\APP' -k "DISK1=$work/set.zip" </dev/null >/dev/null ||
      fail "the installed dosinst did not install a set from a zip"
    cmp -s "$work/set/A.DAT" "$work/c/APP/A.DAT" || fail "the set from a zip was not installed as it is"
    # A logged run: the installed program finds its digest, and the undo takes the file back.
    rm -f "$work/c/APP/A.DAT"
    /usr/bin/dosinst --log "$work/run.log" -d "C:=$work/c" --env 'APP=C:\APP' -k "DISK1=$work/set" </dev/null \
      >/dev/null || fail "the installed dosinst did not install with a log"
    /usr/bin/dosinst --undo "$work/run.log" >/dev/null || fail "the installed dosinst did not undo its log"
    [ ! -e "$work/c/APP/A.DAT" ] || fail "the undo left the installed file"
  fi
  ! command -v man >/dev/null || man -l /usr/share/man/man1/dosinst.1.gz 2>/dev/null | grep -q dosinst ||
    fail "man cannot read the installed page"
  $sudo dpkg -r dosinst >/dev/null || fail "dpkg -r failed"
  echo "package: installed with dpkg -i, ran (a set from a zip too), removed"
fi
echo "package: $(basename "$deb") checked"
