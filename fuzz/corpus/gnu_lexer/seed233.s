ori 0x8000; dsll 16; slt; bne
