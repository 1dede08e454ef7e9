# The installation of undo/replace-append-delete, whose tree check.sh also
# copies for each planted link.
cp -a "$CASE/../replace-append-delete/before/." .
