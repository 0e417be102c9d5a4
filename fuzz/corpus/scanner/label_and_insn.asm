top: beq r1,r2,ahead
nop
ahead: bne r0,r0,top
j later
later: nop
