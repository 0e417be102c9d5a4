number (0x100000000) larger than 32 bits
