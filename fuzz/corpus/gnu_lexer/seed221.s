mips-linux-gnu-as -march=vr4300 -EB -mabi=o64
