.v64header
nop
.v64header
.romid A