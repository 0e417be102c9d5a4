.word 1, 2
.org $100
here: .word here
.org 5
.align4
there: .word there
