umount c && rmdir c && [ "$(ls)" = install.txt ]
