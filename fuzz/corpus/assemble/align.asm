.byte 1,2,3,4,5
.align8
.byte 9
.align2
.byte 1
.align4
here: .word here
