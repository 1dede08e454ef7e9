# A .com file named .exe: DOS, and DOSBox, load an .exe without "MZ" as a .com.
. "$CASE/../common.sh"
needs TAIL.COM
mv disk/TAIL.COM disk/TAIL.EXE
