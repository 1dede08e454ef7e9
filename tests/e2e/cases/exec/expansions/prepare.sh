chmod +x c/SECOND/setup
