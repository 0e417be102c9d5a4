number (...) larger than 32 bits
