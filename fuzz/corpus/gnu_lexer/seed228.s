operand 3 out of range
