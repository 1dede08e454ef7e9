screen driver dorva (demo stand-in)
