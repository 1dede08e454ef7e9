. "$CASE/../common.sh"
needs TAIL.COM
mv disk/TAIL.COM "disk/50%/"
