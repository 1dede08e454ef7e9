echo escaped
