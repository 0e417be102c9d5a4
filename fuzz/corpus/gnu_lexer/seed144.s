addiu $t0,$0,0x2345
