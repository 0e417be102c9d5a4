// Operand kinds: each kind has an optional prefix character, an accepted
// range and a transformation of the value. Values come from the expression
// evaluator, so every operand may be a number, a symbol or an expression.
// Each kind has one procedure, which takes the usual text (a register, a
// number, a name) first and the full evaluation after it.
#include "assemble/operands.h"

#include <cstdint>
#include <string>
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
// operands have procedures of their own below.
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
    {'#', INT32_MIN, INT32_MAX},   // OP_VALUE
};

bool in_range(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

int32_t fail(AsmState& s) {
  s.operand_error = ST_FAIL;
  return 0;
}

// The value of an expression of `length` characters: a number, a name or an
// expression that evaluates without a message first, where it stands; any
// other text from a terminated copy, through the full evaluation.
int32_t operand_value(AsmState& s, const char* text, size_t length) {
  int32_t value = 0;
  if (try_evaluate(s, text, length, value)) {
    s.operand_error = ST_OK;
    return value;
  }
  const std::string copy(text, length);
  return evaluate_compound(s, copy.c_str(), length);
}

// The characters of a kind's prefix at the start of the text: one when the
// text begins with it and does not as a whole name a symbol, else none.
size_t prefix_length(const AsmState& s, const KindRule& rule, const char* text, size_t length) {
  if (rule.prefix != '\0' && length > 0 && text[0] == rule.prefix &&
      !has_symbol(s, std::string_view(text, length))) {
    return 1;
  }
  return 0;
}

// Whether the kind has a rule in KIND_RULES that ranged_operand applies.
bool is_ranged_kind(OperandKind kind) { return kind != OP_NONE && kind <= OP_VALUE; }

}  // namespace

int32_t ranged_operand(AsmState& s, const char* text, size_t length, OperandKind kind) {
  s.operand_error = ST_OK;
  if (!is_ranged_kind(kind)) return fail(s);
  const KindRule& rule = KIND_RULES[kind];
  const size_t skip = prefix_length(s, rule, text, length);
  const int32_t value = operand_value(s, text + skip, length - skip);
  if (s.operand_error == ST_FAIL) return 0;
  if (!in_range(value, rule.low, rule.high)) return fail(s);
  return value;
}

bool settled_operand(const AsmState& s, const char* text, size_t length, OperandKind kind,
                     int32_t& value) {
  if (!is_ranged_kind(kind)) return false;
  const KindRule& rule = KIND_RULES[kind];
  const size_t skip = prefix_length(s, rule, text, length);
  return try_evaluate(s, text + skip, length - skip, value) && in_range(value, rule.low, rule.high);
}

int32_t jump_operand(AsmState& s, const char* text, size_t length) {
  const int32_t value = operand_value(s, text, length);
  if (s.operand_error == ST_FAIL) return 0;
  return static_cast<int32_t>((static_cast<uint32_t>(value) & 0x0FFFFFFFu) >> 2);
}

int32_t branch_operand(AsmState& s, const char* text, size_t length) {
  int32_t target = 0;
  bool label = false;
  int32_t distance = 0;
  if (!branch_target(s, text, length, target, label)) return 0;
  if (!branch_distance(s, target, label, distance)) return fail(s);
  return distance;
}

// Anything after the ")" is passed over; the offset is evaluated and kept
// before the base is.
int32_t memory_operand(AsmState& s, const char* text, size_t length) {
  const std::string_view all(text, length);
  const size_t open = all.find('(');
  if (open == std::string_view::npos || open > MEM_PART_SIZE) return fail(s);
  int32_t offset = 0;
  if (open > 0) {
    offset = operand_value(s, text, open);
    if (s.operand_error == ST_FAIL) return 0;
    if (!in_range(offset, -32768, 32767)) return fail(s);
  }
  s.mem_offset = offset;
  const size_t close = all.find(')', open + 1);
  if (close == std::string_view::npos || close - open - 1 > MEM_PART_SIZE) return fail(s);
  const int32_t base = register_operand(s, text + open + 1, close - open - 1);
  if (s.operand_error == ST_FAIL) return 0;
  s.mem_base = static_cast<int16_t>(base);
  return 0;
}

bool branch_target(AsmState& s, const char* text, size_t length, int32_t& target, bool& label) {
  target = operand_value(s, text, length);
  if (s.operand_error == ST_FAIL) return false;
  label = is_label(s, std::string_view(text, length)) == ST_DONE;
  return true;
}

// A label becomes its distance from the instruction after the branch; the
// byte distance is checked, then divided by four.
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

int32_t parse_operand(AsmState& s, const char* text, OperandKind kind) {
  return parse_operand(s, text, std::char_traits<char>::length(text), kind);
}
