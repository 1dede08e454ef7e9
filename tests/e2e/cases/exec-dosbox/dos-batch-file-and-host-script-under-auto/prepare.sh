# A DOS batch file runs in DOSBox under the default --programs auto, and so
# does a RUN command line; a script whose first line begins with #! runs on
# the host, .bat or not.
. "$CASE/../common.sh"
needs
