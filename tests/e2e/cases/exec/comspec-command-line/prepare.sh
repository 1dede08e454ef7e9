chmod +x interp
