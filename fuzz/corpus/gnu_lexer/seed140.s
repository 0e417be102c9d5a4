addi $t0,$t0,-5
