// Operand kinds: each kind has an optional prefix character, an accepted
// range and a transformation of the value. Values come from the expression
// evaluator, so every operand may be a number, a symbol or an expression.
#include "assemble/operands.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "symbols/expression.h"
#include "symbols/symbol_table.h"

namespace {

// The longest offset or base text of a memory operand.
constexpr size_t MEM_PART_SIZE = 33;

struct KindRule {
  char prefix;  // '\0' for a kind without a prefix
  int32_t low;
  int32_t high;
};

// Prefix and accepted range by kind code. Relative, target and memory
// operands have rules of their own below.
constexpr KindRule KIND_RULES[] = {
    {'\0', 0, 0},                  // OP_NONE
    {'r', 0, 31},                  // OP_REGISTER
    {'\0', -32768, 32767},         // OP_RELATIVE
    {'#', -32768, 65535},          // OP_IMMEDIATE
    {'#', 0, 0xFFFFF},             // OP_CODE20
    {'#', 0, 65535},               // OP_UNSIGNED16
    {'#', 0, 31},                  // OP_SHIFT
    {'\0', INT32_MIN, INT32_MAX},  // OP_TARGET
    {'\0', 0, 0},                  // OP_BASE_OFFSET
    {'#', 0, 1023},                // OP_CODE10
    {'#', 0, 0x1FFFFFF},           // OP_CODE25
    {'#', 0, 0x7FFFFFFF},          // OP_ADDRESS
};

bool in_range(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

// A register operand of `length` characters, "r" and one or two digits or
// the digits alone, naming 0..31, when no symbol can have either name: the
// value that skip_prefix and the evaluation give it. False for anything
// else, which the full rules take.
bool plain_register(const AsmState& s, const char* text, size_t length, int32_t& value) {
  int32_t number = 0;
  if (!register_shape(text, length, number)) return false;
  const size_t skip = text[0] == 'r' ? 1 : 0;
  const size_t digits = length - skip;
  if (!may_be_register_name(s)) {
    value = number;
    return true;
  }
  if (skip && may_be_symbol(s, std::string_view(text, length))) return false;
  if (may_be_symbol(s, std::string_view(text + skip, digits))) return false;
  value = number;
  return true;
}

// A memory operand whose offset is empty or one number or name in range
// and whose base is a plain register: the parts that parse_base_offset
// gives it. False, with nothing changed, for anything else.
bool plain_base_offset(AsmState& s, const char* text, size_t length) {
  const char* const end = text + length;
  const char* open = text;
  while (open < end && *open != '(') ++open;
  if (open == end) return false;
  const size_t offset_length = static_cast<size_t>(open - text);
  int32_t offset = 0;
  if (offset_length > MEM_PART_SIZE) return false;
  if (offset_length > 0) {
    if (!evaluate_quiet(s, text, offset_length, offset) || !in_range(offset, -32768, 32767)) {
      return false;
    }
  }
  const char* base = open + 1;
  const char* close = base;
  while (close < end && *close != ')') ++close;
  if (close == end) return false;
  const size_t base_length = static_cast<size_t>(close - base);
  int32_t reg = 0;
  if (base_length > MEM_PART_SIZE || !plain_register(s, base, base_length, reg)) return false;
  s.mem_offset = offset;
  s.mem_base = static_cast<int16_t>(reg);
  return true;
}

// Skips the one prefix character unless the whole text names a symbol.
const char* skip_prefix(const AsmState& s, const char* text, char prefix) {
  if (prefix != '\0' && text[0] == prefix && !has_symbol(s, text)) return text + 1;
  return text;
}

int32_t fail(AsmState& s) {
  s.operand_error = ST_FAIL;
  return 0;
}

// The value of an operand text of `length` characters: the evaluator's
// shortcut first, as evaluate_expression itself takes it, without counting
// the text again.
int32_t operand_value(AsmState& s, const char* text, size_t length) {
  int32_t value = 0;
  if (evaluate_plain(s, text, length, value)) {
    s.operand_error = 0;
    return value;
  }
  return evaluate_declined(s, text, length);
}

// A branch displacement (see branch_distance).
int32_t parse_relative(AsmState& s, const char* text, size_t length) {
  const int32_t target = operand_value(s, text, length);
  if (s.operand_error == ST_FAIL) return 0;
  int32_t distance = 0;
  if (!branch_distance(s, target, is_label(s, std::string_view(text, length)) == ST_DONE, distance)) {
    return fail(s);
  }
  return distance;
}

// A jump target: bits 27..0 of the address, in words.
int32_t parse_target(AsmState& s, const char* text, size_t length) {
  int32_t value = operand_value(s, text, length);
  if (s.operand_error == ST_FAIL) return 0;
  return static_cast<int32_t>((static_cast<uint32_t>(value) & 0x0FFFFFFFu) >> 2);
}

// Copies characters [begin, end) into part; false when they do not fit.
bool copy_part(const char* begin, const char* end, char (&part)[MEM_PART_SIZE + 1]) {
  size_t length = static_cast<size_t>(end - begin);
  if (length > MEM_PART_SIZE) return false;
  std::memcpy(part, begin, length);
  part[length] = '\0';
  return true;
}

// A memory operand offset(base); the parts go to mem_offset and mem_base.
int32_t parse_base_offset(AsmState& s, const char* text) {
  const char* open = std::strchr(text, '(');
  if (open == nullptr) return fail(s);
  char part[MEM_PART_SIZE + 1];
  if (!copy_part(text, open, part)) return fail(s);
  int32_t offset = 0;
  if (part[0] != '\0') {
    offset = evaluate_expression(s, part);
    if (s.operand_error == ST_FAIL) return 0;
    if (!in_range(offset, -32768, 32767)) return fail(s);
  }
  s.mem_offset = offset;

  const char* base_text = open + 1;
  const char* close = std::strchr(base_text, ')');
  if (close == nullptr) return fail(s);
  if (!copy_part(base_text, close, part)) return fail(s);
  int32_t base = evaluate_expression(s, skip_prefix(s, part, 'r'));
  if (s.operand_error == ST_FAIL) return 0;
  if (!in_range(base, 0, 31)) return fail(s);
  s.mem_base = static_cast<int16_t>(base);
  return 0;
}

}  // namespace

bool plain_branch_target(const AsmState& s, const char* text, size_t length, int32_t& target,
                         bool& label) {
  if (!evaluate_quiet(s, text, length, target)) return false;
  label = is_label(s, std::string_view(text, length)) == ST_DONE;
  return true;
}

// A branch displacement: a label becomes its distance from the instruction
// after the branch; the byte distance is checked, then divided by four.
bool branch_distance(const AsmState& s, int32_t target, bool label, int32_t& value) {
  value = target;
  if (label) {
    const uint32_t next = static_cast<uint32_t>(s.location) + 4u;
    value = static_cast<int32_t>(static_cast<uint32_t>(target) - next);
  }
  if (!in_range(value, -32768, 32767)) return false;
  value >>= 2;
  return true;
}

bool parse_plain_operand(AsmState& s, const char* text, size_t length, OperandKind kind,
                         int32_t& value) {
  s.operand_error = ST_OK;
  switch (kind) {
    case OP_RELATIVE: {
      int32_t target = 0;
      bool label = false;
      return plain_branch_target(s, text, length, target, label) &&
             branch_distance(s, target, label, value);
    }
    case OP_TARGET:
      if (!evaluate_quiet(s, text, length, value)) return false;
      value = static_cast<int32_t>((static_cast<uint32_t>(value) & 0x0FFFFFFFu) >> 2);
      return true;
    case OP_BASE_OFFSET:
      value = 0;
      return plain_base_offset(s, text, length);
    case OP_REGISTER:
      if (plain_register(s, text, length, value)) return true;
      break;
    default:
      break;
  }
  if (kind == OP_NONE || kind > OP_ADDRESS) return false;
  // A number or a name after the optional prefix, as the evaluation's own
  // shortcut takes it.
  const KindRule& rule = KIND_RULES[kind];
  const bool prefixed = rule.prefix != '\0' && length > 0 && text[0] == rule.prefix;
  if (prefixed && may_be_symbol(s, std::string_view(text, length))) return false;
  // An expression after a prefix is left to the full rules.
  const bool got = prefixed ? evaluate_plain(s, text + 1, length - 1, value)
                            : evaluate_quiet(s, text, length, value);
  return got && in_range(value, rule.low, rule.high);
}

int32_t parse_operand(AsmState& s, const char* text, OperandKind kind) {
  return parse_operand(s, text, std::strlen(text), kind);
}

int32_t parse_operand(AsmState& s, const char* text, size_t length, OperandKind kind) {
  int32_t value = 0;
  if (parse_plain_operand(s, text, length, kind, value)) return value;
  return parse_declined_operand(s, text, length, kind);
}

int32_t parse_declined_operand(AsmState& s, const char* text, size_t length, OperandKind kind) {
  s.operand_error = ST_OK;
  int32_t value = 0;
  switch (kind) {
    case OP_RELATIVE:
      return parse_relative(s, text, length);
    case OP_TARGET:
      return parse_target(s, text, length);
    case OP_BASE_OFFSET:
      return parse_base_offset(s, text);
    default:
      break;
  }
  if (kind == OP_NONE || kind > OP_ADDRESS) return fail(s);
  const KindRule& rule = KIND_RULES[kind];
  // A number or a name out of range is evaluated here again and fails the
  // range test below, as parse_operand would fail it.
  const char* const rest = skip_prefix(s, text, rule.prefix);
  value = operand_value(s, rest, length - static_cast<size_t>(rest - text));
  if (s.operand_error == ST_FAIL) return 0;
  if (!in_range(value, rule.low, rule.high)) return fail(s);
  return value;
}
