# No log was made anywhere, nothing ran, and the files named as logs are as they were.
[ -z "$(find . -name 'run.log*')" ] && [ -z "$(ls -A c/sub)" ] && cmp -s set.zip set.zip.orig &&
  cmp -s d.img d.img.orig && [ ! -e set.zip.d ] && [ ! -e d.img.d ]
