operand 2 must be constant
