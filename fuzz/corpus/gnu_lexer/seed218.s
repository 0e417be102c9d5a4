lw $t0,0xffff8000($t1)
