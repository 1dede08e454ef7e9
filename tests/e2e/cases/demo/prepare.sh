# The demo set from examples/, and an empty drive C:.
cp -R "$SOURCE/examples/demo" disks && mkdir c
