blt $t0, X, L
