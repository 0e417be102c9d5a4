dla used to load 32-bit register; recommend using la instead
