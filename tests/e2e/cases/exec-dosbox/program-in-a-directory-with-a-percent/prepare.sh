. "$CASE/../common.sh"
needs TAIL.COM
mkdir -p "disk/50%"
mv disk/TAIL.COM "disk/50%/"
