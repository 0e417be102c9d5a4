"unterminated
x
