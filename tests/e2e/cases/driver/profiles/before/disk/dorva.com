dorva: CGA screen driver
