a equ 1|2&3
b equ 6&3|8
c equ 2*8/4
d equ -(-1)
e equ (-3)*2
f equ ((5))
.word a,b,c,d,e,f,1-2+3,2+3*4
.word $FFFFFFFF,$123456789,4294967297,2147483648
