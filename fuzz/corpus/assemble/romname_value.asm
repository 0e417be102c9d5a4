.romname nop
here: .word here
