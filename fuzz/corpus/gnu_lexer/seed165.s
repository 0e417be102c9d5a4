beq $at,$0
