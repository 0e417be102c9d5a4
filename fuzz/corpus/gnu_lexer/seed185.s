dsrl(32)
