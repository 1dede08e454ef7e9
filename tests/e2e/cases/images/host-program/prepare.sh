# An image whose script starts a batch file of a subdirectory and a command
# line on the host; the batch file tells where it runs.
. "$CASE/../lib.sh"
need_image_tools
mkdir -p c/APP || exit 1
make_image disk.img 1440 DISK1
mmd -i disk.img ::SUB || exit 1
put_text disk.img README.TXT 'the readme
'
put_text disk.img SUB/SETUP.BAT 'case "$PWD" in */dosinst-disk-*) echo "cwd: a private directory";; esac
ls -R
echo "$0" | sed "s|.*/dosinst-disk-[^/]*/|program: |"
echo "$PWD" > "$TOP/where"
echo written > NEW.TXT
'
put_text disk.img INSTALL.TXT 'DIR 0 APP
EXECUTE DISK1 sub\setup.bat
RUN DISK1 cat README.TXT
DIR 0 STOP
'
record_sums
