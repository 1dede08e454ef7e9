screen driver telum (demo stand-in)
