addiu $t0,4
