lw $t0, 4($t1)
