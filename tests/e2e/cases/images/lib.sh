# Helpers for the cases on disk images, sourced by their prepare.sh and
# check.sh. The images are made when the case runs, by mkfs.fat and mtools;
# mdir and mlabel are the oracle for what an image holds.

# Skips the case when a tool is missing.
need_image_tools() {
  for tool in mkfs.fat mcopy mmd mlabel mdir sha256sum; do
    command -v "$tool" >/dev/null 2>&1 || exit 77
  done
  export MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=1
}

# make_image FILE KIB [LABEL]: an empty FAT volume of KIB KiB.
make_image() {
  rm -f "$1"
  if [ -n "$3" ]; then mkfs.fat -C -n "$3" "$1" "$2" >/dev/null || exit 1
  else mkfs.fat -C "$1" "$2" >/dev/null || exit 1; fi
}

# put IMAGE HOSTFILE PATH: copies a host file into the image.
put() { mcopy -o -i "$1" "$2" "::$3" || exit 1; }

# put_text IMAGE PATH TEXT: a file holding TEXT.
put_text() {
  printf '%s' "$3" > .put.tmp && put "$1" .put.tmp "$2" && rm -f .put.tmp
}

# The images' hashes, taken when they are made and compared after the run.
record_sums() { sha256sum ./*.img > .sums || exit 1; }
sums_unchanged() { sha256sum -c --quiet .sums; }

# The entries and contents of the disk folders given as arguments.
tree_of() { find "$@" | sort && find "$@" -type f | sort | xargs sha256sum --; }
