addiu $t0,$t1,0xffff
