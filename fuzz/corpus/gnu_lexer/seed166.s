beq a,$0
