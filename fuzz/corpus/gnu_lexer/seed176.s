branch to misaligned address (0x5)
