.changebytes
.byte 1,2,3
.org 9
.align4
.hword 5
.nochangebytes
.byte 7
