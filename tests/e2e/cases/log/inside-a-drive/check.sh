# No log was made anywhere, and nothing ran.
[ -z "$(find . -name 'run.log*')" ] && [ -z "$(ls -A c/sub)" ]
