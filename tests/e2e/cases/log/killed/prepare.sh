# The log is read with jq.
command -v jq > /dev/null || exit 77
