.changebytes
.byte 1
.org 4
.hword $ABCD
.byte 5
