.v64header
.romname ABCDEFGHIJKLMNOPQRST
.changebytes
.byte 1,2,3,4
