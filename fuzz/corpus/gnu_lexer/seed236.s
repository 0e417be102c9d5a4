sll $t0,2
