beq/bne rs,$0
