dsll(32)
