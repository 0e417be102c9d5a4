$0,imm
