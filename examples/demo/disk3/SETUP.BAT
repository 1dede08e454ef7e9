# The demo's set-up program: run by the command interpreter with the
# install directory as its argument.
echo set up > "$1/SETUP.LOG"
