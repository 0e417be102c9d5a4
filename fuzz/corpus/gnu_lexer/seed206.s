lo(v)(temp)
