# The demo set from examples/, and a fresh drive C: whose AUTOEXEC.BAT sets
# the DOS search path.
cp -R "$SOURCE/examples/demo" disks && mkdir c && printf '@ECHO OFF\r\nPATH C:\\DOS\r\n' > c/AUTOEXEC.BAT
