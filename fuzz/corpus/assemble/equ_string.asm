x equ "12"
y equ "1 + 2"
.word x,y
