.block 3 $AA
.block 0 1
.byte 1
.block 10 #255
