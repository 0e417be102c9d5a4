.wantsize 72
.v64header
.block 10 1
.wantsize 80
