# 12 "f.S" 1 3
lw $t0, 4($sp)
