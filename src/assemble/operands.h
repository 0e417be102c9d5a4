// Operand kinds: prefix, label adjustment, range and transformation.
#pragma once

#include "common/asm_state.h"

// The number of a register written "r" and one or two digits, or the
// digits alone, naming 0..31; false for any other text. Whether a symbol
// has that name is not asked here.
inline bool register_shape(const char* text, size_t length, int32_t& number) {
  const size_t skip = length > 0 && text[0] == 'r' ? 1 : 0;
  const size_t digits = length - skip;
  if (digits == 0 || digits > 2) return false;
  const auto first = static_cast<unsigned>(text[skip] - '0');
  if (first > 9) return false;
  number = static_cast<int32_t>(first);
  if (digits == 2) {
    const auto second = static_cast<unsigned>(text[skip + 1] - '0');
    if (second > 9) return false;
    number = number * 10 + static_cast<int32_t>(second);
  }
  return number <= 31;
}

// Evaluates an operand text for its kind. Failure is reported through
// s.operand_error = ST_FAIL; nothing is printed here. For OP_BASE_OFFSET the
// result is 0 and the parts are left in s.mem_offset and s.mem_base.
int32_t parse_operand(AsmState& s, const char* text, OperandKind kind);
// The same for a text whose length (before its terminator) is known.
int32_t parse_operand(AsmState& s, const char* text, size_t length, OperandKind kind);
// The usual operands, a register, a number or a name, or offset(base) of
// those, with no terminator needed after the `length` characters: true with
// the value parse_operand gives them; false, with nothing printed and no
// part changed but s.operand_error (cleared), for anything parse_operand
// must take in full, also any operand that fails.
bool parse_plain_operand(AsmState& s, const char* text, size_t length, OperandKind kind,
                         int32_t& value);
// The two halves of parse_plain_operand for a branch: what the text gives
// and whether it names a label, and then the distance of the word from the
// branch that parse_operand gives for them; false where parse_plain_operand
// declines.
bool plain_branch_target(const AsmState& s, const char* text, size_t length, int32_t& target,
                         bool& label);
bool branch_distance(const AsmState& s, int32_t target, bool label, int32_t& value);
// parse_operand for a NUL-terminated text of `length` characters that
// parse_plain_operand has declined.
int32_t parse_declined_operand(AsmState& s, const char* text, size_t length, OperandKind kind);
