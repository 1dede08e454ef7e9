# A set whose answer reaches autoexec.new, and answers files that hold NUL
# bytes and a byte order mark.
mkdir -p c/PROG/TOOLS disk || exit 1
printf 'SET 0 PROG @ unused\nSET_PATH 0 TOOLS @\\TOOLS Tools [%%s]:\n' > disk/install.txt
printf 'TOOLS=C:\\PROG\\TOOLS\000X\n' > nul.ans
printf 'TOOLS=\000C:\\X\n' > nul-first.ans
printf '\357\273\277TOOLS=C:\\PROG\\TOOLS\n' > bom.ans
