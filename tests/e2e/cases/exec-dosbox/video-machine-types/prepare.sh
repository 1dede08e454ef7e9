. "$CASE/../common.sh"
needs VIDEO.COM
