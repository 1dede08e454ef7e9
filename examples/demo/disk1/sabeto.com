screen driver sabeto (demo stand-in)
