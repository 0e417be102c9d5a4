lbl: .include "a.inc" nop ; tail

%%%%

.word lbl
