beq $0,$0
