hi(v)
