dsrl32 0
