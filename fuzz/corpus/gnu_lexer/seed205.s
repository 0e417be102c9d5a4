lo(v)
