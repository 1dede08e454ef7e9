screen driver minok (demo stand-in)
