addiu $t0, $0, %lo(X)
