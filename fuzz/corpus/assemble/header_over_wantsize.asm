.wantsize 100
.v64header
.byte 1,2,3
