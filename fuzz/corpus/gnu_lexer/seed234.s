ori rd,rs,imm; nor rd,rd,$0
