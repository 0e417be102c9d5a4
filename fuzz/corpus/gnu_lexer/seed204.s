li $t0, label
