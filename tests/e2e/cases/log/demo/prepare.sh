# The demo as tests/e2e/cases/demo runs it, with the answers to every question.
command -v jq > /dev/null || exit 77
. "$SOURCE/tests/e2e/cases/demo/prepare.sh" && cp "$CASE/answers" answers.txt
