# The private directory is gone and the archive unchanged.
sha256sum -c --quiet .sums && [ -s where ] && [ ! -e "$(cat where)" ]
