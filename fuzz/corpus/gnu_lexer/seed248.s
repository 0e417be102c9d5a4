value(base)
