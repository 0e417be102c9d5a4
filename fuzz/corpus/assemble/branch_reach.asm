b0: beq r0,r0,far
.block 32760 0
far: bne r1,r2,b0
