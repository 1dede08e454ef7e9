# Helpers for the cases on sets kept in archives and in ImageDisk images,
# sourced by their prepare.sh and check.sh; the images are made as the
# cases on raw images make them (../images/lib.sh), the archives by the
# archivers themselves.
. "$CASE/../../images/lib.sh"

# Skips the case when an archiver is missing.
need_tools() {
  need_image_tools
  for tool in "$@"; do command -v "$tool" >/dev/null 2>&1 || exit 77; done
}

# Nothing was written on C: but the folder APP (and APP/DIR, when named)
# that was there before.
c_untouched_but() {
  want="c c/APP ${1:+c/APP/$1 }"
  [ "$(find c | sort | tr '\n' ' ')" = "$want" ]
}
