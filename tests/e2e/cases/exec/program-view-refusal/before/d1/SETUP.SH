#!/bin/sh
# Writes a good file and one whose name DOS cannot hold.
cd "$1" || exit 9
echo fine > GOOD.TXT
echo lost > KEEP.TXT
echo long > "long name.txt"
