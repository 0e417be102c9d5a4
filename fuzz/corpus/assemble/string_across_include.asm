.include "a.inc" "
%%%%
.include "