minok: Hercules screen driver
