slt $at,b,a; beq $at,$0
