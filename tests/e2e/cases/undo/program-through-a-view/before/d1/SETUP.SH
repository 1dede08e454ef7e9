#!/bin/sh
# A setup program on the host: it creates, rewrites, appends to and deletes
# files, makes a directory and removes one, all on C:\APP ($1).
cd "$1" || exit 9
printf 'the new content' > OLD.DAT
printf 'appended\r\n' >> LOG.TXT
rm GONE.TXT
rm -r OLD
mkdir SUB && printf 'made' > SUB/NEW.TXT
printf 'n' > DATA/N.TXT
