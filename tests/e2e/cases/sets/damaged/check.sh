# Nothing was installed, and nothing was unpacked beside the archives.
. "$CASE/../lib.sh"
c_untouched_but && [ -z "$(find . -name A.DAT)" ]
