# The demo set, a fresh drive C: whose AUTOEXEC.BAT sets the DOS search path,
# a copy of C: as it was, and the answers to every question of the demo.
cp -R "$SOURCE/examples/demo" disks && mkdir c && printf '@ECHO OFF\r\nPATH C:\\DOS\r\n' > c/AUTOEXEC.BAT &&
  cp -R c c.before && cp "$CASE/answers" answers.txt
