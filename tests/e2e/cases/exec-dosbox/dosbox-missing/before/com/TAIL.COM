not really a program: only its name makes it a DOS program
