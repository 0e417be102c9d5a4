nop
add r1,r2,r3
.byte 1
