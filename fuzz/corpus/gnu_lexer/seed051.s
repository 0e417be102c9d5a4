'A
