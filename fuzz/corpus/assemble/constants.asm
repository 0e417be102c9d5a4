COUNT equ 16
STEP equ 4
neg equ -32768
max equ 32767
str equ "12"
addiu r9,r0,COUNT
addiu r8,r8,STEP*2+1
.word neg,max,str
