echo failing
exit 5
