slt $at,a,b; bne $at,$0
