# For each command that can write, a folder disk and an image disk holding
# the same files and script. The folders' trees and the images' hashes are
# taken here and compared after the run.
. "$CASE/../images/lib.sh"
need_image_tools
mkdir -p c || exit 1
printf 'a file\r\n' > FILE.TXT
printf 'old\r\n' > OLD.TXT
printf 'driver' > ravix.com
"$DOSINST_PACK" -o DATA.PAK FILE.TXT || exit 1
script() {
  case $1 in
    copy) printf 'DIR 0 APP\nCOPY DISK1 FILE.TXT\n' ;;
    xcopy) printf 'DIR 0 APP\nXCOPY JOINED.DAT\nDISK1 FILE.TXT\nEND\n' ;;
    scopy) printf 'DIR 0 APP\nSCOPY DISK1 DATA.PAK OUT.DAT\n' ;;
    delete) printf 'DIR 0 APP\nDELETE OLD.TXT\nDIR 0 STOP\n' ;;
    proposals) printf 'SET 0 APP @ unused\n' ;;
    driver) printf 'DIR 0 APP\nDRIVER DISK1\n' ;;
  esac
}
for command in copy xcopy scopy delete proposals driver; do
  mkdir -p "$command/OUT" || exit 1
  cp FILE.TXT DATA.PAK ravix.com "$command/" && cp OLD.TXT "$command/OUT/" || exit 1
  script $command > "$command/install.txt"
  make_image "$command.img" 720 DISK1
  mmd -i "$command.img" ::OUT || exit 1
  for f in FILE.TXT DATA.PAK ravix.com install.txt; do put "$command.img" "$command/$f" "$f"; done
  put "$command.img" OLD.TXT OUT/OLD.TXT
done
rm FILE.TXT OLD.TXT DATA.PAK ravix.com
record_sums
tree_of copy xcopy scopy delete proposals driver > .tree || exit 1
