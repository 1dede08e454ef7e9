# What --answers and --undo are given in place of a regular file: a FIFO
# that nobody writes, a directory, an answers file over 1 MiB; and an
# answers file whose key holds a NUL.
mkdir -p c disk dir || exit 1
printf 'SET 0 APP C:\\APP Where? [%%s] \n' > disk/install.txt
mkfifo fifo || exit 1
head -c 1048577 /dev/zero | tr '\000' '#' > big.ans
printf 'APP=C:\\APP\n' | dd of=big.ans conv=notrunc 2>/dev/null
printf 'AP\000P=C:\\APP\n' > nul-key.ans
