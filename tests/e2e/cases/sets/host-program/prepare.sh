# A zip that is one disk, whose script starts a batch file of a folder and a
# command line on the host; the batch file tells where it runs.
. "$CASE/../lib.sh"
need_tools zip
mkdir -p c/APP disk/SUB || exit 1
printf 'the readme\n' > disk/README.TXT
cat > disk/SUB/SETUP.BAT <<'END'
case "$PWD" in */dosinst-disk-*) echo "cwd: a private directory";; esac
ls -R
echo "$0" | sed "s|.*/dosinst-disk-[^/]*/|program: |"
echo "$PWD" > "$TOP/where"
echo written > NEW.TXT
END
printf 'DIR 0 APP\nEXECUTE DISK1 sub\\setup.bat\nRUN DISK1 cat README.TXT\nDIR 0 STOP\n' > disk/INSTALL.TXT
(cd disk && zip -qr ../disk.zip INSTALL.TXT README.TXT SUB) || exit 1
rm -r disk
sha256sum disk.zip > .sums || exit 1
