. "$CASE/../common.sh"
needs LABEL.COM
