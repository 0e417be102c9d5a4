beq $0,b
