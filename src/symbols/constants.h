// Constant definitions: NAME equ EXPR.
#pragma once

#include "common/asm_state.h"

// ST_DONE, ST_DUPLICATE or ST_FAIL (table full).
Status add_constant(AsmState& s, const char* name, const char* expression);
// Pass-2 handler of an equ statement; s.scan.token holds the name.
Status define_constant(AsmState& s);
