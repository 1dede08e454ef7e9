. "$CASE/../common.sh"
needs READREL.COM
