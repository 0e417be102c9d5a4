lw $at, sym
