lui temp,hi(v)
