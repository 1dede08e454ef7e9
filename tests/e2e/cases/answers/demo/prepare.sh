# The demo as tests/e2e/cases/demo runs it, with the answers to every question.
. "$SOURCE/tests/e2e/cases/demo/prepare.sh" && cp "$CASE/answers" answers.txt
