li $t0, K
