sub $t0,5
