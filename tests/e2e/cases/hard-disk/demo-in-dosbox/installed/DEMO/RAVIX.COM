screen driver ravix (demo stand-in)
