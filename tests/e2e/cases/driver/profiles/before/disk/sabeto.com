sabeto: MCGA screen driver
