. "$CASE/../common.sh"
needs GETENV.COM
