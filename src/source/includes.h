// Pass 1: textual expansion of `.include` directives into the work file.
#pragma once

#include "common/asm_state.h"

// The free space that pass 1 wants in front of a work text of `size` bytes.
size_t include_reserve(size_t size);
// Expands every `.include` of the work file in one forward sweep. Returns
// ST_OK when none is left, ST_FAIL after a diagnostic.
Status expand_includes(AsmState& s);
