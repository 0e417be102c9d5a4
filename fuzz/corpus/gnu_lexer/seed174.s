bne $0,b
