.org $80000400
entry: jal sub
nop
j entry
nop
sub: jr r31
jalr r1,r31
jalr31 r4
