and $t0,$t1,0xffffffff
