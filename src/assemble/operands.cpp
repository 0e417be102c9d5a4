// Operand kinds: each kind has an optional prefix character, an accepted
// range and a transformation of the value. Values come from the expression
// evaluator, so every operand may be a number, a symbol or an expression.
// Each kind has one procedure, which takes the usual text (a register, a
// number, a name) first and the full evaluation after it.
#include "assemble/operands.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "source/scanner.h"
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
    {'r', 0, 31},                  // OP_FPU_REGISTER
};
constexpr int KIND_COUNT = sizeof KIND_RULES / sizeof KIND_RULES[0];
static_assert(KIND_COUNT == OP_FPU_REGISTER + 1);

struct RegisterName {
  std::string_view name;
  int8_t number;
  // Whether the name is taken without a "$" in front: "ra" is not, because
  // the default language reads it already, as the prefix r and the name or
  // hex digit a (r10), and a source that assembles without the extended
  // language means the same with it.
  bool bare;
};

// The ABI names of the general registers, taken as written or after a "$".
constexpr RegisterName ABI_NAMES[] = {
    {"zero", 0, true}, {"at", 1, true},  {"v0", 2, true},  {"v1", 3, true},  {"a0", 4, true},
    {"a1", 5, true},   {"a2", 6, true},  {"a3", 7, true},  {"t0", 8, true},  {"t1", 9, true},
    {"t2", 10, true},  {"t3", 11, true}, {"t4", 12, true}, {"t5", 13, true}, {"t6", 14, true},
    {"t7", 15, true},  {"s0", 16, true}, {"s1", 17, true}, {"s2", 18, true}, {"s3", 19, true},
    {"s4", 20, true},  {"s5", 21, true}, {"s6", 22, true}, {"s7", 23, true}, {"t8", 24, true},
    {"t9", 25, true},  {"k0", 26, true}, {"k1", 27, true}, {"gp", 28, true}, {"sp", 29, true},
    {"fp", 30, true},  {"s8", 30, true}, {"ra", 31, false},
};

bool in_range(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

// The value of an expression of `length` characters: a number, a name or an
// expression that evaluates without a message first, where it stands; any
// other text from a terminated copy, through the full evaluation.
OperandResult operand_value(AsmState& s, const char* text, size_t length) {
  int32_t value = 0;
  if (try_evaluate(s, text, length, value)) return operand_of(value);
  const std::string copy(text, length);
  const std::optional<int32_t> evaluated = evaluate_compound(s, copy.c_str(), length);
  return evaluated ? operand_of(*evaluated) : OPERAND_INVALID;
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
bool is_ranged_kind(OperandKind kind) { return kind != OP_NONE && kind < KIND_COUNT; }

}  // namespace

OperandResult ranged_operand(AsmState& s, const char* text, size_t length, OperandKind kind) {
  if (!is_ranged_kind(kind)) return OPERAND_INVALID;
  const KindRule& rule = KIND_RULES[kind];
  const size_t skip = prefix_length(s, rule, text, length);
  const OperandResult value = operand_value(s, text + skip, length - skip);
  if (!value.ok()) return value;
  if (!in_range(value.value, rule.low, rule.high)) return OPERAND_INVALID;
  return value;
}

bool register_name_number(const AsmState& s, const char* text, size_t length, OperandKind kind,
                          int32_t& number) {
  std::string_view word(text, length);
  // After a "$" the default language reads hex digits, which give no
  // register for any of these names; no symbol's name begins with a "$".
  const bool dollar = !word.empty() && word[0] == '$';
  if (dollar) word.remove_prefix(1);
  if (kind == OP_FPU_REGISTER) {
    if (word.size() < 2 || word[0] != 'f' ||
        !register_digits(word.data() + 1, word.size() - 1, number)) {
      return false;
    }
    return dollar || !has_symbol(s, word);
  }
  for (const RegisterName& abi : ABI_NAMES) {
    if (abi.name != word) continue;
    if (!dollar && (!abi.bare || has_symbol(s, word))) return false;
    number = abi.number;
    return true;
  }
  return false;
}

bool known_operand(const AsmState& s, const char* text, size_t length, OperandKind kind,
                     int32_t& value) {
  if (!is_ranged_kind(kind)) return false;
  const KindRule& rule = KIND_RULES[kind];
  const size_t skip = prefix_length(s, rule, text, length);
  return try_evaluate(s, text + skip, length - skip, value) && in_range(value, rule.low, rule.high);
}

OperandResult jump_operand(AsmState& s, const char* text, size_t length) {
  const OperandResult target = jump_target(s, text, length);
  if (!target.ok()) return target;
  return jump_field(s, target.value, text, length);
}

OperandResult jump_target(AsmState& s, const char* text, size_t length) {
  return operand_value(s, text, length);
}

// The jump keeps bits 31..28 of the address of the instruction in its delay
// slot and takes the rest from its field: with the extended language a target
// outside that 256 MB region fails; the default language drops those bits.
OperandResult jump_field(AsmState& s, int32_t target, const char* text, size_t length) {
  const auto address = static_cast<uint32_t>(target);
  const uint32_t slot = static_cast<uint32_t>(s.out.location) + 4u;
  if (s.extended && ((address ^ slot) & 0xF0000000u) != 0) {
    diagnose(s,
             "Error in line %ld : Jump target >%.*s< lies outside the 256 MB region of the jump!",
             static_cast<long>(s.scan.line_number), static_cast<int>(length), text);
    return OPERAND_REPORTED;
  }
  return operand_of(static_cast<int32_t>((address & 0x0FFFFFFFu) >> 2));
}

namespace {

// Whether a branch reaches a byte distance from the instruction after it:
// -32768..32767 in the default language, whose two low bits are dropped;
// the extended language also reaches every multiple of four that the 16-bit
// word field holds, -131072..131068.
bool branch_reaches(const AsmState& s, int32_t distance) {
  if (in_range(distance, -32768, 32767)) return true;
  return s.extended && in_range(distance, -131072, 131068) && (distance & 3) == 0;
}

}  // namespace

// A label becomes its distance from the instruction after the branch; the
// byte distance is checked, then divided by four.
OperandResult branch_operand(AsmState& s, const char* text, size_t length) {
  const OperandResult value = operand_value(s, text, length);
  if (!value.ok()) return value;
  int32_t distance = value.value;
  if (is_label(s, std::string_view(text, length))) {
    const uint32_t next = static_cast<uint32_t>(s.out.location) + 4u;
    distance = static_cast<int32_t>(static_cast<uint32_t>(distance) - next);
  }
  if (!branch_reaches(s, distance)) return OPERAND_INVALID;
  return operand_of(distance >> 2);
}

// The first "(" opens the base and the first ")" after it must end the
// operand: an offset in parentheses, or any text after the base, fails. The
// offset is evaluated and kept before the base is.
OperandResult memory_operand(AsmState& s, const char* text, size_t length) {
  const std::string_view all(text, length);
  const size_t open = all.find('(');
  if (open == std::string_view::npos || open > MEM_PART_SIZE) return OPERAND_INVALID;
  OperandResult offset = operand_of(0);
  if (open > 0) {
    offset = operand_value(s, text, open);
    if (!offset.ok()) return offset;
    if (!in_range(offset.value, -32768, 32767)) return OPERAND_INVALID;
  }
  const size_t close = all.find(')', open + 1);
  if (close == std::string_view::npos || close + 1 != length || close - open - 1 > MEM_PART_SIZE) {
    return OPERAND_INVALID;
  }
  const OperandResult base = register_operand(s, text + open + 1, close - open - 1);
  if (!base.ok()) return base;
  offset.base = static_cast<int16_t>(base.value);
  return offset;
}

OperandResult parse_operand(AsmState& s, const char* text, OperandKind kind) {
  return parse_operand(s, text, std::char_traits<char>::length(text), kind);
}
