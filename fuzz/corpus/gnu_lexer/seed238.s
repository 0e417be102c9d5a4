slt $at,a,b; beq $at,$0
