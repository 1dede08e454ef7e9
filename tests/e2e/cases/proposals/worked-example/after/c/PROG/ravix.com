ravix: VGA screen driver
