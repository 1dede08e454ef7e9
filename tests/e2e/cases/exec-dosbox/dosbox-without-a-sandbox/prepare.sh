# No bwrap along PATH: DOSBox, named by a link, runs all the same, and
# standard error says that it has no sandbox.
. "$CASE/../common.sh"
needs TAIL.COM
ln -s "$(command -v dosbox)" dosbox
