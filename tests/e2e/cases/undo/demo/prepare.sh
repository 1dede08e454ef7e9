# The demo as tests/e2e/cases/demo runs it, with the answers to every question,
# and a copy of drive C: as it was.
. "$SOURCE/tests/e2e/cases/demo/prepare.sh" && cp "$CASE/answers" answers.txt && cp -a c c.before
