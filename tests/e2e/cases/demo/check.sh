# The disks are as they were, drive C: holds exactly what the demo installs,
# and DOSBox left nothing in HOME or TMPDIR.
cmp disks/disk3/DEMOCFG.COM "$DOS_PROGRAMS/DEMOCFG.COM" && rm disks/disk3/DEMOCFG.COM &&
  diff -r "$SOURCE/examples/demo" disks && diff -r "$CASE/installed" c &&
  [ -z "$(ls -A home)" ] && [ -z "$(ls -A tmp)" ]
