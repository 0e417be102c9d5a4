bne a,$0
