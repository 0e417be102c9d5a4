la $t0, X
