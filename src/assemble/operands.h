// Operand kinds: prefix, label adjustment, range and transformation.
#pragma once

#include "common/asm_state.h"

// Evaluates an operand text for its kind. Failure is reported through
// s.operand_error = ST_FAIL; nothing is printed here. For OP_BASE_OFFSET the
// result is 0 and the parts are left in s.mem_offset and s.mem_base.
int32_t parse_operand(AsmState& s, const char* text, OperandKind kind);
// The same for a text whose length (before its terminator) is known.
int32_t parse_operand(AsmState& s, const char* text, size_t length, OperandKind kind);
