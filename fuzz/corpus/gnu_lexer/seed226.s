operand 2
