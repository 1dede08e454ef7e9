# Whatever came after a NUL reached no file: the proposal names the answer
# up to it, or the default.
printf 'set PROG=C:\\PROG\r\nset TOOLS=C:\\PROG\\TOOLS\r\nPATH=C:\\PROG\\TOOLS;\r\n' > .want
cmp -s .want c/PROG/autoexec.new
