bgez rs,+2
