; --checksum
nop
