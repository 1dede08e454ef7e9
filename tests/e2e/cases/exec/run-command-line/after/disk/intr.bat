# The keyboard interrupt while a program runs is the program's, not the
# installer's, nor that of a sandbox the program runs in.
kill -INT $PPID
sleep 0.3
echo interrupted
