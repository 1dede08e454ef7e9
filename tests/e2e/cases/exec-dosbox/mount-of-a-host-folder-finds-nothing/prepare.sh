# A batch file that mounts a host folder outside the drives and copies from
# it: inside DOSBox's sandbox the folder is not there.
. "$CASE/../common.sh"
needs
printf 'MOUNT E "%s"\r\nCOPY E:\\SECRET.TXT C:\\\r\nMOUNT F /etc\r\nCOPY F:\\PASSWD C:\\\r\n' "$PWD/secret" > disk/SETUP.BAT
