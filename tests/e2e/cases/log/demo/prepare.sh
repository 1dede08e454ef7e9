# The demo set from examples/, a fresh drive C: whose AUTOEXEC.BAT sets the
# DOS search path, and the answers to every question of the demo.
command -v jq > /dev/null || exit 77
cp -R "$SOURCE/examples/demo" disks && mkdir c && printf '@ECHO OFF\r\nPATH C:\\DOS\r\n' > c/AUTOEXEC.BAT &&
  cp "$CASE/answers" answers.txt
