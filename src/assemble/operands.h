// Operand kinds: prefix, label adjustment, range and transformation. Each
// kind has one procedure, which takes the usual text (a register, a number,
// a name) as its first case and the full evaluation after it.
#pragma once

#include <string_view>

#include "common/asm_state.h"
#include "symbols/symbol_table.h"

// One or two digits naming 0..31.
inline bool register_digits(const char* text, size_t length, int32_t& number) {
  if (length == 0 || length > 2) return false;
  const auto first = static_cast<unsigned>(text[0] - '0');
  if (first > 9) return false;
  number = static_cast<int32_t>(first);
  if (length == 2) {
    const auto second = static_cast<unsigned>(text[1] - '0');
    if (second > 9) return false;
    number = number * 10 + static_cast<int32_t>(second);
  }
  return number <= 31;
}

// "r" and one or two digits, or the digits alone, naming 0..31.
inline bool register_shape(const char* text, size_t length, int32_t& number) {
  const size_t skip = length > 0 && text[0] == 'r' ? 1 : 0;
  return register_digits(text + skip, length - skip, number);
}

// The number 0..31 of a register written "r" and one or two digits, or the
// digits alone, when no symbol can have that name; false for any other text,
// which the evaluation of the register operand then takes.
inline bool register_number(const AsmState& s, const char* text, size_t length, int32_t& number) {
  if (!register_shape(text, length, number)) return false;
  if (!may_be_register_name(s)) return true;
  const size_t skip = text[0] == 'r' ? 1 : 0;
  if (skip && may_be_symbol(s, std::string_view(text, length))) return false;
  return !may_be_symbol(s, std::string_view(text + skip, length - skip));
}

// The number of a register written by a name of the extended language: for a
// general register (OP_REGISTER) its ABI name (zero, at, v0-v1, a0-a3,
// t0-t9, s0-s7, k0-k1, gp, sp, fp or s8) when no symbol has that name; for a
// floating-point register (OP_FPU_REGISTER) "f" and one or two digits naming
// 0..31 when no symbol has that name; either of them, and "ra", after a "$"
// whatever the symbols ("ra" alone keeps the meaning the default language
// gives it). False for any other text.
bool register_name_number(const AsmState& s, const char* text, size_t length, OperandKind kind,
                          int32_t& number);

// What an operand procedure answers: the operand's value (for a memory
// operand its offset, with its base register beside it), or a failure. A
// failure is Invalid when the caller is to print the message that names the
// operand, Reported when the procedure has printed that message itself.
enum class OperandOutcome : uint8_t { Ok, Invalid, Reported };
struct OperandResult {
  int32_t value = 0;
  int16_t base = 0;
  OperandOutcome outcome = OperandOutcome::Ok;

  bool ok() const { return outcome == OperandOutcome::Ok; }
};
inline constexpr OperandResult operand_of(int32_t value) { return {value, 0, OperandOutcome::Ok}; }
inline constexpr OperandResult OPERAND_INVALID = {0, 0, OperandOutcome::Invalid};
inline constexpr OperandResult OPERAND_REPORTED = {0, 0, OperandOutcome::Reported};

// The operand procedures by kind. Each takes the `length` characters at
// text, which need not be followed by a terminator, and answers the value
// or the failure, after the messages the evaluation calls for.

// A kind with a prefix character and a range (registers, immediates, codes,
// shifts, addresses): the prefix is passed over unless the whole text names
// a symbol, and the value must lie in the range.
OperandResult ranged_operand(AsmState& s, const char* text, size_t length, OperandKind kind);
// A register of `kind` (OP_REGISTER or OP_FPU_REGISTER): a register number
// first, then with the extended language a name of its kind, then any text
// that evaluates to 0..31.
inline OperandResult register_operand(AsmState& s, const char* text, size_t length,
                                OperandKind kind = OP_REGISTER) {
  int32_t number = 0;
  if (register_number(s, text, length, number) ||
      (s.extended && register_name_number(s, text, length, kind, number))) {
    return operand_of(number);
  }
  return ranged_operand(s, text, length, kind);
}
// The value of an operand of a ranged kind whose every name is a symbol
// defined by now and whose evaluation prints nothing: true with `value`,
// false for any other text (it may then stand for another value later) and
// for a value outside the kind's range. Changes nothing.
bool known_operand(const AsmState& s, const char* text, size_t length, OperandKind kind,
                     int32_t& value);
// A branch: the displacement in words of the target from the instruction
// after the branch when the text names a label, else the text's value as a
// byte displacement, divided by four; it must lie in -32768..32767 or, with
// --extended, be a multiple of four in -131072..131068.
OperandResult branch_operand(AsmState& s, const char* text, size_t length);
// A jump target: bits 27..0 of the address, in words. With --extended the
// address must lie in the 256 MB region of the instruction in the delay slot
// of the jump at s.out.location (the same bits 31..28 as s.out.location + 4); one
// outside fails Reported, after its own message.
OperandResult jump_operand(AsmState& s, const char* text, size_t length);
// A memory operand offset(base): the offset as the value, and the base.
OperandResult memory_operand(AsmState& s, const char* text, size_t length);

// The value of an operand of `kind`, by the procedure of its kind.
inline OperandResult parse_operand(AsmState& s, const char* text, size_t length, OperandKind kind) {
  switch (kind) {
    case OP_REGISTER:
    case OP_FPU_REGISTER:
      return register_operand(s, text, length, kind);
    case OP_RELATIVE:
      return branch_operand(s, text, length);
    case OP_TARGET:
      return jump_operand(s, text, length);
    case OP_BASE_OFFSET:
      return memory_operand(s, text, length);
    default:
      return ranged_operand(s, text, length, kind);
  }
}
// The same for a NUL-terminated text.
OperandResult parse_operand(AsmState& s, const char* text, OperandKind kind);

// A jump operand in two steps: the address that the text gives (Invalid
// when the evaluation fails); then the field of the jump at s.out.location, from
// that address (Reported, after the message, when it lies outside the
// jump's region); the text is the operand as written, for the message.
OperandResult jump_target(AsmState& s, const char* text, size_t length);
OperandResult jump_field(AsmState& s, int32_t target, const char* text, size_t length);
