telum: EGA screen driver
