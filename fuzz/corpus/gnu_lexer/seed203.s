li $t0, X
