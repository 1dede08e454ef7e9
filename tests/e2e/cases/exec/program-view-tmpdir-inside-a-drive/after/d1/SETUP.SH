#!/bin/sh
# Writes a file on C: and lists what it sees of C: outside the drives.
cd "$1" || exit 9
echo made > NEW.TXT
find . | sort > ../seen.txt
