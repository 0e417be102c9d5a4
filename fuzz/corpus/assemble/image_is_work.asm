; to:~0 as:rom
.byte 9
