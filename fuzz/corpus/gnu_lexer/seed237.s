sllv $t0,$t1
