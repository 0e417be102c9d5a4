bgtu $t0,-1
