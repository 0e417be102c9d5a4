lw $t0, X
