echo planted > "$1"
