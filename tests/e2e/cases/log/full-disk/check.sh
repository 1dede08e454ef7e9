# Nothing was installed and the log holds no line; the tmpfs goes again.
status=0
[ ! -e c/A.TXT ] || { echo "A.TXT was installed without a log"; status=1; }
[ ! -s logs/run.log ] || { echo "the log holds a line"; status=1; }
umount logs && rmdir logs
exit $status
