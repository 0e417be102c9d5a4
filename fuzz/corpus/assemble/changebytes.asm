.changebytes
.word $12345678
.hword $ABCD
.byte 1,2,3
.nochangebytes
.byte 4
