// Pseudo-instructions as data: each row names the rows of the instruction
// table it expands to and where each of their operands comes from. A
// mnemonic may have several forms, tried in order; the form that pass 2
// chose fixes the number of words, which pass 3 keeps.
#include "assemble/pseudo.h"

#include <cstring>

#include "assemble/encoder.h"
#include "assemble/insn_table.h"
#include "assemble/operands.h"
#include "source/scanner.h"

namespace {

// Where an operand of an expanded instruction comes from.
enum Source : uint8_t {
  FIRST,           // the pseudo-instruction's first operand
  SECOND,          // its second operand
  ZERO,            // register r0
  UPPER,           // bits 31..16 of the second operand
  UPPER_ROUNDED,   // the same, one more when bits 15..0 are negative as a halfword
  LOWER,           // bits 15..0 of the second operand as a signed halfword
  LOWER_UNSIGNED,  // bits 15..0 of the second operand
};

// Which values of the second operand a form takes.
enum Fit : uint8_t {
  ANY,
  SIGNED16,    // -32768..32767
  UNSIGNED16,  // 0..65535
  LOWER_ZERO,  // bits 15..0 are 0
};

// One instruction of an expansion: the mnemonic of its table row and the
// source of each of its operands.
struct Step {
  char mnemonic[MNEMONIC_SIZE];
  Source sources[3];
};

struct PseudoForm {
  char mnemonic[MNEMONIC_SIZE];
  uint8_t operand_count;
  uint8_t operand_kind[2];
  Fit fit;
  uint8_t step_count;
  Step steps[2];
};

constexpr uint8_t ___ = OP_NONE;
constexpr uint8_t REG = OP_REGISTER;
constexpr uint8_t REL = OP_RELATIVE;
constexpr uint8_t VAL = OP_VALUE;

// mnemonic, operand count, operand kinds, values taken, instructions
constexpr PseudoForm PSEUDO_FORMS[] = {
    {"move", 2, {REG, REG}, ANY, 1, {{"or", {FIRST, SECOND, ZERO}}}},
    {"b", 1, {REL, ___}, ANY, 1, {{"beq", {ZERO, ZERO, FIRST}}}},
    {"beqz", 2, {REG, REL}, ANY, 1, {{"beq", {FIRST, ZERO, SECOND}}}},
    {"bnez", 2, {REG, REL}, ANY, 1, {{"bne", {FIRST, ZERO, SECOND}}}},
    {"neg", 2, {REG, REG}, ANY, 1, {{"sub", {FIRST, ZERO, SECOND}}}},
    {"not", 2, {REG, REG}, ANY, 1, {{"nor", {FIRST, SECOND, ZERO}}}},
    {"la", 2, {REG, VAL}, ANY, 2,
     {{"lui", {FIRST, UPPER_ROUNDED}}, {"addiu", {FIRST, FIRST, LOWER}}}},
    {"li", 2, {REG, VAL}, SIGNED16, 1, {{"addiu", {FIRST, ZERO, LOWER}}}},
    {"li", 2, {REG, VAL}, UNSIGNED16, 1, {{"ori", {FIRST, ZERO, LOWER_UNSIGNED}}}},
    {"li", 2, {REG, VAL}, LOWER_ZERO, 1, {{"lui", {FIRST, UPPER}}}},
    {"li", 2, {REG, VAL}, ANY, 2, {{"lui", {FIRST, UPPER}}, {"ori", {FIRST, FIRST, LOWER_UNSIGNED}}}},
};
constexpr int FORM_COUNT = sizeof PSEUDO_FORMS / sizeof PSEUDO_FORMS[0];

// Every mnemonic's forms stand together, take the operands of its first
// form and end with one that takes any value, so that pass 2 always finds a
// form.
static_assert([] {
  auto same = [](int a, int b) {
    return same_mnemonic(PSEUDO_FORMS[a].mnemonic, PSEUDO_FORMS[b].mnemonic);
  };
  for (int i = 0; i < FORM_COUNT; ++i) {
    const bool ends_forms = i + 1 == FORM_COUNT || !same(i, i + 1);
    if (ends_forms && PSEUDO_FORMS[i].fit != ANY) return false;
    if (i > 0 && same(i - 1, i) &&
        (PSEUDO_FORMS[i].operand_count != PSEUDO_FORMS[i - 1].operand_count ||
         PSEUDO_FORMS[i].operand_kind[0] != PSEUDO_FORMS[i - 1].operand_kind[0] ||
         PSEUDO_FORMS[i].operand_kind[1] != PSEUDO_FORMS[i - 1].operand_kind[1])) {
      return false;
    }
    for (int earlier = 0; earlier + 1 < i; ++earlier) {
      if (same(earlier, i) && !same(i - 1, i)) return false;
    }
  }
  return true;
}());

// The first form of the mnemonic, or -1.
int find_form(const char* mnemonic) {
  for (int i = 0; i < FORM_COUNT; ++i) {
    if (std::strcmp(PSEUDO_FORMS[i].mnemonic, mnemonic) == 0) return i;
  }
  return -1;
}

// Whether the form takes the value of the second operand.
bool fits(Fit fit, int32_t value) {
  switch (fit) {
    case SIGNED16:
      return value >= -32768 && value <= 32767;
    case UNSIGNED16:
      return value >= 0 && value <= 65535;
    case LOWER_ZERO:
      return (value & 0xFFFF) == 0;
    case ANY:
      break;
  }
  return true;
}

// The first form of the mnemonic from `first` on with `words` words (any
// number for 0) that takes the value, or -1. A value that is not known
// (`known` false) is taken by the forms that take any value only.
int choose_form(int first, int words, bool known, int32_t value) {
  for (int i = first; i < FORM_COUNT; ++i) {
    const PseudoForm& form = PSEUDO_FORMS[i];
    if (!same_mnemonic(form.mnemonic, PSEUDO_FORMS[first].mnemonic)) break;
    if (words != 0 && form.step_count != words) continue;
    if (form.fit == ANY || (known && fits(form.fit, value))) return i;
  }
  return -1;
}

// Whether any form of the mnemonic from `first` on depends on the value.
bool value_decides(int first) {
  for (int i = first; i < FORM_COUNT; ++i) {
    if (!same_mnemonic(PSEUDO_FORMS[i].mnemonic, PSEUDO_FORMS[first].mnemonic)) break;
    if (PSEUDO_FORMS[i].fit != ANY) return true;
  }
  return false;
}

// The value of an expanded instruction's operand from its source.
int32_t source_value(Source source, const int32_t* operands) {
  const auto second = static_cast<uint32_t>(operands[1]);
  switch (source) {
    case FIRST:
      return operands[0];
    case SECOND:
      return operands[1];
    case ZERO:
      return 0;
    case UPPER:
      return static_cast<int32_t>(second >> 16);
    case UPPER_ROUNDED:
      return static_cast<int32_t>(((second + 0x8000u) >> 16) & 0xFFFFu);
    case LOWER:
      return static_cast<int16_t>(second & 0xFFFFu);
    case LOWER_UNSIGNED:
      return static_cast<int32_t>(second & 0xFFFFu);
  }
  return 0;
}

// The words of a form whose operands have the values given.
void expand_form(const PseudoForm& form, const int32_t* operands, Expansion& expansion) {
  expansion.count = form.step_count;
  for (int i = 0; i < form.step_count; ++i) {
    const Step& step = form.steps[i];
    int32_t values[3] = {};
    for (int k = 0; k < 3; ++k) values[k] = source_value(step.sources[k], operands);
    expansion.words[i] = row_word(find_insn(step.mnemonic), values);
  }
}

}  // namespace

bool is_pseudo(const char* mnemonic) { return find_form(mnemonic) >= 0; }

bool pseudo_transfers_control(const char* mnemonic) {
  const int first = find_form(mnemonic);
  return first >= 0 && insn_has_delay_slot(find_insn(PSEUDO_FORMS[first].steps[0].mnemonic));
}

Status size_pseudo(AsmState& s, int& words, int32_t& line) {
  const int first = find_form(s.scan.token);
  if (first < 0) return ST_FAIL;
  const PseudoForm& form = PSEUDO_FORMS[first];
  char operands[2][TOKEN_SIZE];
  if (size_operands(s, form.operand_count, operands, line) == ST_FAIL) return ST_FAIL;
  int32_t value = 0;
  const bool known = value_decides(first) &&
                     known_operand(s, operands[1], std::strlen(operands[1]),
                                     static_cast<OperandKind>(form.operand_kind[1]), value);
  words = PSEUDO_FORMS[choose_form(first, 0, known, value)].step_count;
  return ST_DONE;
}

Status expand_pseudo(AsmState& s, int reserved, Expansion& expansion) {
  const int first = find_form(s.scan.token);
  if (first < 0) return ST_FAIL;
  const PseudoForm& form = PSEUDO_FORMS[first];
  const int32_t line = s.scan.line_number;
  int32_t operands[2] = {};
  for (int i = 0; i < form.operand_count; ++i) {
    const char* text = nullptr;
    size_t length = 0;
    if (next_operand(s, text, length) == ST_FAIL) return ST_FAIL;
    const auto kind = static_cast<OperandKind>(form.operand_kind[i]);
    const OperandResult operand = parse_operand(s, text, length, kind);
    if (!operand.ok()) return report_operand(s, operand, i, text, length);
    operands[i] = operand.value;
  }
  const int chosen = choose_form(first, reserved, true, operands[1]);
  if (chosen < 0) {
    return diagnose(s,
                    "Error in line %ld : Value of %s needs more words than were reserved for it! "
                    "Define the names it uses above it.",
                    static_cast<long>(line), form.mnemonic);
  }
  expand_form(PSEUDO_FORMS[chosen], operands, expansion);
  return ST_DONE;
}
