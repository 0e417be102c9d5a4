.block 10 1
.wantsize 16
.wantsize 8
here: .word here
