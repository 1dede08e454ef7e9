# The demo installed as with the keys typed.
CASE="$SOURCE/tests/e2e/cases/demo" . "$SOURCE/tests/e2e/cases/demo/check.sh"
