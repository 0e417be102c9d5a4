slt $at,b,a; bne $at,$0
