; to:d --depfile
.file "d.bin"
.byte 1,2

%%%%

%%%%

%%%%
XY