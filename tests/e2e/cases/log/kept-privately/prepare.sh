# A file readable by everyone in a folder only its owner may enter, which
# the installation replaces.
mkdir -p c/private d1 logs || exit 1
printf 'DIR 0 APP\nCOPY D1 FILE.TXT\n' > d1/install.txt
printf 'new\n' > d1/FILE.TXT
printf 'old\n' > c/private/FILE.TXT
chmod 0644 c/private/FILE.TXT && chmod 0700 c/private
