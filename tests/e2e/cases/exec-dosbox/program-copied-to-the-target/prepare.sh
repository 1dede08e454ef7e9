. "$CASE/../common.sh"
needs TAIL.COM
