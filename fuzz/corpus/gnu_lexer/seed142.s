addiu $at,$0,-1; add
