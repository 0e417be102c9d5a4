// Placeholder until this subsystem is built.
#include "output/stream.h"

Status emit_byte(AsmState&, int32_t, bool) { return ST_FAIL; }
Status emit_hword(AsmState&, int32_t, bool, int32_t) { return ST_FAIL; }
Status emit_word(AsmState&, int32_t, bool, int32_t) { return ST_FAIL; }
Status write_header_byte(AsmState&, int32_t, WriteStream&) { return ST_FAIL; }
Status check_align(AsmState&, int, bool, int32_t) { return ST_FAIL; }
Status align_fill(AsmState&, int, bool) { return ST_FAIL; }
