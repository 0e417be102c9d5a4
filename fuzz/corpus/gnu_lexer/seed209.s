lui 0xffff; dsrl32; and
