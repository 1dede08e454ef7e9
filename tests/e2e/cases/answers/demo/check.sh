# The disks are as they were, and drive C: holds exactly what the demo installs.
diff -r "$SOURCE/examples/demo" disks && diff -r "$CASE/installed" c
