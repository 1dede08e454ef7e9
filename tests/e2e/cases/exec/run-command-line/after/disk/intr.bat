# The keyboard interrupt while a program runs is the program's, not the installer's.
kill -INT $PPID
echo interrupted
