// GNU's macro instructions as data. Each mnemonic has a row that says which
// family expands it and with which instruction-table rows: the fixed
// sequences (move, neg, abs, mul, ...) list their steps and where each
// operand of a step comes from, as the extended language's pseudo-instructions
// do; the families with choices (loading a constant, comparing branches,
// ALU instructions with an immediate, loads and stores of an address) name
// the rows they choose among. Constants are loaded the way GNU loads them:
// the shortest of addiu, ori, lui and lui+ori for a 32-bit value, and for a
// 64-bit value a shifted 16-bit value, a run of ones, or the upper half and
// then the lower half 16 bits at a time.
#include "gnu/macros.h"

#include <bit>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "assemble/encoder.h"
#include "assemble/insn_table.h"

namespace gnu {
namespace {

constexpr int ZERO_REG = 0;
constexpr int AT_REG = 1;

// The row of a mnemonic of the table: the default language's, else one that
// only the extended language has.
int row_of(const char* mnemonic) {
  const int row = find_insn(mnemonic);
  return row >= 0 ? row : find_extended_insn(mnemonic);
}

// The row of the form of `mnemonic` that takes `count` operands.
int form_of(const char* mnemonic, int count) { return insn_form(row_of(mnemonic), count, true); }

bool signed16(int64_t v) { return v >= -32768 && v <= 32767; }
bool unsigned16(int64_t v) { return v >= 0 && v <= 65535; }
bool signed32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

// The words of one expansion as they are made, and its messages.
class Words {
 public:
  Words(const MacroStatement& statement, MacroExpansion& out) : statement_(statement), out_(out) {}

  // An instruction of the row of `mnemonic` with `count` operands whose
  // values are given, none of them a memory operand.
  void add(const char* mnemonic, int count, int32_t a = 0, int32_t b = 0, int32_t c = 0) {
    const int32_t values[3] = {a, b, c};
    push(row_word(form_of(mnemonic, count), values));
  }
  // A load or store: the register, the offset and the base.
  void memory(const char* mnemonic, int reg, int32_t offset, int base) {
    const int row = row_of(mnemonic);
    const int32_t values[3] = {reg, offset, 0};
    const PatternLayout layout = layout_pattern(insn_rows()[row].pattern);
    push(row_word(row, values) | place_field(plan_field(layout.upper[1]), base));
  }
  // A branch of `count` operands whose last is the target: its offset in
  // words from the instruction after it.
  void branch(const char* mnemonic, int count, int32_t a, int32_t b, int64_t target) {
    const uint32_t next = statement_.address + 4u * static_cast<uint32_t>(out_.count + 1);
    const int64_t distance = static_cast<int64_t>(static_cast<uint32_t>(target)) - next;
    if ((target & 3) != 0) {
      char text[64];
      std::snprintf(text, sizeof text, "branch to misaligned address (0x%" PRIx64 ")",
                    static_cast<uint64_t>(target - statement_.target_section) & 0xffffffffu);
      out_.messages.push_back({true, text, true});
    } else if (distance < BRANCH_REACH_LOW || distance > BRANCH_REACH_HIGH) {
      out_.messages.push_back({true, branch_reach_error(distance), true});
    }
    const int32_t offset = static_cast<int32_t>(distance >> 2) & 0xffff;
    if (count == 2) {
      add(mnemonic, 2, a, offset);
    } else {
      add(mnemonic, 3, a, b, offset);
    }
  }
  void nop() { add("nop", 0); }

  // The assembler takes $at for itself: an error under .set noat.
  void take_at() {
    if (!statement_.at_available && !at_reported_) {
      at_reported_ = true;
      error("macro used $at after \".set noat\"");
    }
  }
  void error(const std::string& text) { out_.messages.push_back({true, text}); }
  void warning(const std::string& text) { out_.messages.push_back({false, text}); }

  // A value of 32 bits: its upper half all zeros or all ones, the lower half
  // taken as signed; any other is reported, and 0 stands for it.
  int32_t narrow(int64_t v) {
    const uint64_t upper = static_cast<uint64_t>(v) >> 32;
    if (upper != 0 && upper != 0xffffffffu) {
      char text[64];
      std::snprintf(text, sizeof text, "number (0x%" PRIx64 ") larger than 32 bits",
                    static_cast<uint64_t>(v));
      error(text);
      return 0;
    }
    return static_cast<int32_t>(static_cast<uint32_t>(v));
  }

  const MacroStatement& statement() const { return statement_; }

 private:
  void push(uint32_t word) {
    if (out_.count < MACRO_MOST_WORDS) out_.words[out_.count++] = word;
  }

  const MacroStatement& statement_;
  MacroExpansion& out_;
  bool at_reported_ = false;
};

// Loads a constant into reg with as few instructions as GNU uses. With
// `wide` the value is taken as 64 bits; without, it is first read as 32
// bits (sign-extended).
void load_constant(Words& w, int reg, int64_t value, bool wide) {
  const int64_t v = wide ? value : w.narrow(value);
  if (signed16(v)) return w.add("addiu", 3, reg, ZERO_REG, static_cast<int32_t>(v));
  if (unsigned16(v)) return w.add("ori", 3, reg, ZERO_REG, static_cast<int32_t>(v));
  if (signed32(v)) {
    w.add("lui", 2, reg, static_cast<int32_t>((v >> 16) & 0xffff));
    if ((v & 0xffff) != 0) w.add("ori", 3, reg, reg, static_cast<int32_t>(v & 0xffff));
    return;
  }
  // From here on the value needs more than 32 bits.
  const auto bits = static_cast<uint64_t>(v);
  const uint64_t upper = bits >> 32;
  const uint64_t lower = bits & 0xffffffffu;
  auto shift_left = [&](int to, int from, int amount) {
    if (amount >= 32) {
      w.add("dsll32", 3, to, from, amount - 32);
    } else {
      w.add("dsll", 3, to, from, amount);
    }
  };
  int from = ZERO_REG;  // the register that holds the bits loaded so far
  if (upper != 0) {
    // A 16-bit value shifted left by 17..48.
    for (int shift = 17; shift <= 48; ++shift) {
      if ((bits & ~(0xffffull << shift)) == 0) {
        w.add("ori", 3, reg, ZERO_REG, static_cast<int32_t>((bits >> shift) & 0xffff));
        return shift_left(reg, reg, shift);
      }
    }
    // A run of ones that does not reach bit 63: all ones shifted left past
    // the bits below the run and above it, then right past those above.
    const int low = std::countr_zero(bits);
    const uint64_t run = bits >> low;
    const int above = std::countl_zero(static_cast<uint32_t>(upper));
    if (((run + 1) & run) == 0 && above != 0) {
      w.add("addiu", 3, reg, ZERO_REG, -1);
      if (low != 0) shift_left(reg, reg, low + above);
      if (above >= 32) {
        w.add("dsrl32", 3, reg, reg, above - 32);
      } else {
        w.add("dsrl", 3, reg, reg, above);
      }
      return;
    }
    // The upper half as a 32-bit value, then the lower half.
    load_constant(w, reg, static_cast<int32_t>(static_cast<uint32_t>(upper)), false);
    from = reg;
  }
  if ((lower & 0xffff0000u) == 0) {
    if (from != ZERO_REG) w.add("dsll32", 3, reg, from, 0);
  } else {
    if (from == ZERO_REG && lower == 0xffffffffu) {
      w.add("lui", 2, reg, 0xffff);
      return w.add("dsrl32", 3, reg, reg, 0);
    }
    if (from != ZERO_REG) w.add("dsll", 3, reg, from, 16);
    w.add("ori", 3, reg, from, static_cast<int32_t>(lower >> 16));
    w.add("dsll", 3, reg, reg, 16);
    from = reg;
  }
  if ((lower & 0xffff) != 0) w.add("ori", 3, reg, from, static_cast<int32_t>(lower & 0xffff));
}

// A value whose upper half is all zeros or all ones as 32 bits,
// sign-extended; any other as it is.
int64_t as_32_bits(int64_t v) {
  const uint64_t upper = static_cast<uint64_t>(v) >> 32;
  if (upper != 0 && upper != 0xffffffffu) return v;
  return static_cast<int32_t>(static_cast<uint32_t>(v));
}

// %hi (rounded up when %lo is negative) and %lo of a 32-bit address.
int32_t high_part(int64_t v) {
  return static_cast<int32_t>(((static_cast<uint32_t>(v) + 0x8000u) >> 16) & 0xffffu);
}
int32_t low_part(int64_t v) { return static_cast<int16_t>(static_cast<uint32_t>(v) & 0xffffu); }

// ---------------------------------------------------------------------------
// The families.

enum Family : uint8_t {
  FIXED,           // a fixed sequence of steps
  LOAD_IMMEDIATE,  // li, dli
  LOAD_ADDRESS,    // la, dla
  COMPARE_BRANCH,  // blt ... bgeu
  ALU_IMMEDIATE,   // add ... sltu with an immediate, and the two-operand forms
  MEMORY_ACCESS,   // lw ... sdc1 of an address
};

// Where an operand of a fixed step comes from.
enum Source : uint8_t {
  NONE,
  OP0,      // the statement's register operands
  OP1,
  OP2,
  ZERO,     // $0
  TARGET0,  // the branch offset to the value of operand 0
  TARGET1,  // ... of operand 1
  JUMP0,    // the jump field of the value of operand 0
  SKIP2,    // a branch offset of 2: over the next two instructions
};

struct Step {
  char mnemonic[MNEMONIC_SIZE];
  uint8_t count;  // operands of the row
  Source sources[3];
};

// When a fixed form applies beyond its operand shape.
enum Condition : uint8_t { ALWAYS, SAME_01, DIFFERENT_01 };

// The shape of an operand: R a general register, F a floating-point
// register, V a value, M a memory operand, '\0' none.
struct MacroRow {
  char mnemonic[MNEMONIC_SIZE];
  char shape[4];
  Family family;
  Condition condition;
  uint8_t step_count;
  Step steps[3];
};

constexpr MacroRow MACRO_ROWS[] = {
    {"move", "RR", FIXED, ALWAYS, 1, {{"or", 3, {OP0, OP1, ZERO}}}},
    {"b", "V", FIXED, ALWAYS, 1, {{"beq", 3, {ZERO, ZERO, TARGET0}}}},
    {"bal", "V", FIXED, ALWAYS, 1, {{"bgezal", 2, {ZERO, TARGET0}}}},
    {"beqz", "RV", FIXED, ALWAYS, 1, {{"beq", 3, {OP0, ZERO, TARGET1}}}},
    {"bnez", "RV", FIXED, ALWAYS, 1, {{"bne", 3, {OP0, ZERO, TARGET1}}}},
    {"neg", "RR", FIXED, ALWAYS, 1, {{"sub", 3, {OP0, ZERO, OP1}}}},
    {"neg", "R", FIXED, ALWAYS, 1, {{"sub", 3, {OP0, ZERO, OP0}}}},
    {"negu", "RR", FIXED, ALWAYS, 1, {{"subu", 3, {OP0, ZERO, OP1}}}},
    {"negu", "R", FIXED, ALWAYS, 1, {{"subu", 3, {OP0, ZERO, OP0}}}},
    {"not", "RR", FIXED, ALWAYS, 1, {{"nor", 3, {OP0, OP1, ZERO}}}},
    {"not", "R", FIXED, ALWAYS, 1, {{"nor", 3, {OP0, OP0, ZERO}}}},
    // abs: the branch over the negation has the move in its delay slot, or
    // a nop when the registers are the same.
    {"abs", "RR", FIXED, DIFFERENT_01, 3,
     {{"bgez", 2, {OP1, SKIP2}}, {"or", 3, {OP0, OP1, ZERO}}, {"sub", 3, {OP0, ZERO, OP1}}}},
    {"abs", "RR", FIXED, SAME_01, 3,
     {{"bgez", 2, {OP1, SKIP2}}, {"nop", 0, {}}, {"sub", 3, {OP0, ZERO, OP1}}}},
    {"abs", "R", FIXED, ALWAYS, 3,
     {{"bgez", 2, {OP0, SKIP2}}, {"nop", 0, {}}, {"sub", 3, {OP0, ZERO, OP0}}}},
    // mul of registers multiplies unsigned; with an immediate, signed.
    {"mul", "RRR", FIXED, ALWAYS, 2, {{"multu", 2, {OP1, OP2}}, {"mflo", 1, {OP0}}}},
    {"mul", "RRV", ALU_IMMEDIATE, ALWAYS, 0, {}},
    {"j", "V", FIXED, ALWAYS, 1, {{"j", 1, {JUMP0}}}},
    {"jal", "V", FIXED, ALWAYS, 1, {{"jal", 1, {JUMP0}}}},
    {"jalr", "R", FIXED, ALWAYS, 1, {{"jalr31", 1, {OP0}}}},
    {"break", "", FIXED, ALWAYS, 1, {{"break", 0, {}}}},
    {"syscall", "", FIXED, ALWAYS, 1, {{"syscall", 0, {}}}},
    {"li", "RV", LOAD_IMMEDIATE, ALWAYS, 0, {}},
    {"dli", "RV", LOAD_IMMEDIATE, ALWAYS, 0, {}},
    {"la", "RV", LOAD_ADDRESS, ALWAYS, 0, {}},
    {"la", "RM", LOAD_ADDRESS, ALWAYS, 0, {}},
    {"dla", "RV", LOAD_ADDRESS, ALWAYS, 0, {}},
    {"dla", "RM", LOAD_ADDRESS, ALWAYS, 0, {}},
};

// A comparing branch: the sequence for two registers, and what a $0 in
// either place or an immediate of 0 or 1 gives instead.
enum Outcome : uint8_t {
  GENERAL,     // compare into $at, branch on it
  NEVER,       // a nop
  ALWAYS_B,    // b, with the warning that the branch is always true
  BLTZ_A,      // bltz on the first register; the rest likewise
  BLEZ_A,
  BGTZ_A,
  BGEZ_A,
  BEQZ_A,
  BNEZ_A,
  BLTZ_B,      // ... on the second register
  BLEZ_B,
  BGTZ_B,
  BGEZ_B,
  BEQZ_B,      // beq $0, second
  BNEZ_B,      // bne $0, second
};

struct CompareRow {
  char mnemonic[MNEMONIC_SIZE];
  bool is_unsigned;
  bool swap;        // compares the second with the first
  bool branch_if_set;  // bne $at,$0 when true, beq $at,$0 when false
  Outcome second_zero;  // the second register is $0 (tried first)
  Outcome first_zero;   // the first register is $0
  // The immediate forms: ble/bgt and bleu/bgtu compare with the value plus
  // one as blt/bge and bltu/bgeu.
  bool add_one;
  // bne $at,$0 for the immediate forms (blt, ble, bltu, bleu), else beq.
  bool immediate_branch_if_set;
  Outcome immediate_zero;  // an immediate of 0, after adding one
  Outcome immediate_one;   // an immediate of 1, after adding one
};

constexpr CompareRow COMPARE_ROWS[] = {
    {"blt", false, false, true, BLTZ_A, BGTZ_B, false, true, BLTZ_A, BLEZ_A},
    {"ble", false, true, false, BLEZ_A, BGEZ_B, true, true, BLTZ_A, BLEZ_A},
    {"bgt", false, true, true, BGTZ_A, BLTZ_B, true, false, BGEZ_A, BGTZ_A},
    {"bge", false, false, false, BGEZ_A, BLEZ_B, false, false, BGEZ_A, BGTZ_A},
    {"bltu", true, false, true, NEVER, BNEZ_B, false, true, NEVER, BEQZ_A},
    {"bleu", true, true, false, BEQZ_A, ALWAYS_B, true, true, NEVER, BEQZ_A},
    {"bgtu", true, true, true, BNEZ_A, NEVER, true, false, ALWAYS_B, BNEZ_A},
    {"bgeu", true, false, false, ALWAYS_B, BEQZ_B, false, false, ALWAYS_B, BNEZ_A},
};

// An ALU mnemonic with an immediate: the immediate row that takes it when
// it fits, else the constant goes into $at for the register row.
enum Range : uint8_t { SIGNED16, UNSIGNED16, NO_IMMEDIATE };

struct AluRow {
  char mnemonic[MNEMONIC_SIZE];
  char immediate_row[MNEMONIC_SIZE];  // "" for none
  char register_row[MNEMONIC_SIZE];
  Range range;
  bool wide;     // the constant in $at is loaded as 64 bits
  bool negate;   // subtracts: the immediate row adds the negated value
};

constexpr AluRow ALU_ROWS[] = {
    {"add", "addi", "add", SIGNED16, false, false},
    {"addu", "addiu", "addu", SIGNED16, false, false},
    {"sub", "addi", "sub", SIGNED16, false, true},
    {"subu", "addiu", "subu", SIGNED16, false, true},
    {"dadd", "daddi", "dadd", SIGNED16, true, false},
    {"daddu", "daddiu", "daddu", SIGNED16, true, false},
    {"dsub", "daddi", "dsub", SIGNED16, true, true},
    {"dsubu", "daddiu", "dsubu", SIGNED16, true, true},
    {"and", "andi", "and", UNSIGNED16, true, false},
    {"or", "ori", "or", UNSIGNED16, true, false},
    {"xor", "xori", "xor", UNSIGNED16, true, false},
    {"nor", "ori", "nor", UNSIGNED16, true, false},
    {"slt", "slti", "slt", SIGNED16, true, false},
    {"sltu", "sltiu", "sltu", SIGNED16, true, false},
    {"mul", "", "mult", NO_IMMEDIATE, false, false},
};

// Instructions of an immediate whose first operand may be left out:
// `addiu $t0, 4` is `addiu $t0, $t0, 4` (the variable shifts have no such
// form). The row is the instruction's own; its last operand is a 16-bit
// immediate or a shift amount.
enum LastKind : uint8_t { LAST_SIGNED, LAST_UNSIGNED, LAST_SHIFT };

struct ShortRow {
  char mnemonic[MNEMONIC_SIZE];
  LastKind last;
};

constexpr ShortRow SHORT_ROWS[] = {
    {"addi", LAST_SIGNED},    {"addiu", LAST_SIGNED},   {"daddi", LAST_SIGNED},
    {"daddiu", LAST_SIGNED},  {"slti", LAST_SIGNED},    {"sltiu", LAST_SIGNED},
    {"andi", LAST_UNSIGNED},  {"ori", LAST_UNSIGNED},   {"xori", LAST_UNSIGNED},
    {"sll", LAST_SHIFT},      {"srl", LAST_SHIFT},      {"sra", LAST_SHIFT},
    {"dsll", LAST_SHIFT},     {"dsrl", LAST_SHIFT},     {"dsra", LAST_SHIFT},
    {"dsll32", LAST_SHIFT},   {"dsrl32", LAST_SHIFT},   {"dsra32", LAST_SHIFT},
};

// A load or store of an address: whether the loaded register can hold the
// address on the way (a load into a general register), else $at does.
struct MemoryRow {
  char mnemonic[MNEMONIC_SIZE];
  bool loads_gpr;
  bool fpu;  // the register is $f0..$f31
};

constexpr MemoryRow MEMORY_ROWS[] = {
    {"lb", true, false},    {"lbu", true, false},   {"lh", true, false},
    {"lhu", true, false},   {"lw", true, false},    {"lwu", true, false},
    {"ld", true, false},    {"lwl", true, false},   {"lwr", true, false},
    {"ldl", true, false},   {"ldr", true, false},   {"sb", false, false},
    {"sh", false, false},   {"sw", false, false},   {"sd", false, false},
    {"swl", false, false},  {"swr", false, false},  {"sdl", false, false},
    {"sdr", false, false},  {"lwc1", false, true},  {"swc1", false, true},
    {"ldc1", false, true},  {"sdc1", false, true},
};

// Whether two mnemonics are the same; the first letters decide most.
bool same_name(const char* a, const char* b) {
  if (a[0] != b[0]) return false;
  while (*a != '\0' && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

template <typename Row, size_t N>
const Row* find_row(const Row (&rows)[N], const char* mnemonic) {
  for (const Row& row : rows) {
    if (same_name(row.mnemonic, mnemonic)) return &row;
  }
  return nullptr;
}

char shape_letter(const MacroOperand& op) {
  switch (op.kind) {
    case MacroOperand::REGISTER:
      return 'R';
    case MacroOperand::FPU_REGISTER:
      return 'F';
    case MacroOperand::VALUE:
      return 'V';
    case MacroOperand::MEMORY:
      return 'M';
  }
  return '?';
}

bool has_shape(const MacroStatement& s, const char* shape) {
  if (static_cast<int>(std::strlen(shape)) != s.count) return false;
  for (int i = 0; i < s.count; ++i) {
    if (shape_letter(s.operands[i]) != shape[i]) return false;
  }
  return true;
}

const MacroRow* find_macro_row(const MacroStatement& s) {
  for (const MacroRow& row : MACRO_ROWS) {
    if (!same_name(row.mnemonic, s.mnemonic) || !has_shape(s, row.shape)) continue;
    const bool same = s.operands[0].reg == s.operands[1].reg;
    if (row.condition == SAME_01 && !same) continue;
    if (row.condition == DIFFERENT_01 && same) continue;
    return &row;
  }
  return nullptr;
}

// "operand N must be constant" for an immediate that was not known.
bool require_constant(Words& w, int index) {
  if (w.statement().operands[index].known) return true;
  w.error("operand " + std::to_string(index + 1) + " must be constant");
  return false;
}

void expand_fixed(Words& w, const MacroRow& row) {
  const MacroStatement& s = w.statement();
  for (int i = 0; i < row.step_count; ++i) {
    const Step& step = row.steps[i];
    int32_t values[3] = {};
    int64_t target = 0;
    bool is_branch = false;
    for (int k = 0; k < step.count; ++k) {
      switch (step.sources[k]) {
        case OP0:
        case OP1:
        case OP2:
          values[k] = s.operands[step.sources[k] - OP0].reg;
          break;
        case TARGET0:
        case TARGET1:
          is_branch = true;
          target = s.operands[step.sources[k] - TARGET0].value;
          break;
        case JUMP0:
          values[k] = static_cast<int32_t>((static_cast<uint64_t>(s.operands[0].value) >> 2) &
                                           0x3ffffffu);
          break;
        case SKIP2:
          values[k] = 2;
          break;
        case NONE:
        case ZERO:
          break;
      }
    }
    if (is_branch) {
      w.branch(step.mnemonic, step.count, values[0], values[1], target);
    } else {
      w.add(step.mnemonic, step.count, values[0], values[1], values[2]);
    }
  }
}

void expand_load_immediate(Words& w) {
  const MacroStatement& s = w.statement();
  const int reg = s.operands[0].reg;
  const MacroOperand& value = s.operands[1];
  const bool wide = s.mnemonic[0] == 'd';
  if (!value.known) {
    // A value not known yet takes one addiu from $0 whose field is its
    // low 16 bits: a larger value is cut short.
    return w.add("addiu", 3, reg, ZERO_REG, low_part(value.value));
  }
  load_constant(w, reg, value.value, wide);
}

// la and dla: addresses are 32 bits.
void expand_load_address(Words& w) {
  const MacroStatement& s = w.statement();
  const int reg = s.operands[0].reg;
  const MacroOperand& address = s.operands[1];
  const bool base = address.kind == MacroOperand::MEMORY && address.has_base;
  // A known offset from a base is read as 32 bits first.
  if (base && address.known && signed16(as_32_bits(address.value))) {
    return w.add("addiu", 3, reg, address.reg, static_cast<int32_t>(address.value));
  }
  // With a base, the address is built in $at when the base is the register
  // loaded.
  int temp = reg;
  if (base && address.reg == reg) {
    temp = AT_REG;
    w.take_at();
  }
  if (address.known) {
    load_constant(w, temp, address.value, false);
  } else {
    w.add("lui", 2, temp, high_part(address.value));
    w.add("addiu", 3, temp, temp, low_part(address.value));
  }
  if (base) w.add("addu", 3, reg, temp, address.reg);
}

void expand_compare_branch(Words& w, const CompareRow& row) {
  const MacroStatement& s = w.statement();
  const int a = s.operands[0].reg;
  const MacroOperand& second = s.operands[1];
  const int64_t target = s.operands[2].value;
  const std::string always = std::string("branch ") + s.mnemonic + " is always true";
  auto outcome = [&](Outcome o, int b) {
    switch (o) {
      case NEVER:
        return w.nop();
      case ALWAYS_B:
        w.warning(always);
        return w.branch("beq", 3, ZERO_REG, ZERO_REG, target);
      case BLTZ_A:
        return w.branch("bltz", 2, a, 0, target);
      case BLEZ_A:
        return w.branch("blez", 2, a, 0, target);
      case BGTZ_A:
        return w.branch("bgtz", 2, a, 0, target);
      case BGEZ_A:
        return w.branch("bgez", 2, a, 0, target);
      case BEQZ_A:
        return w.branch("beq", 3, a, ZERO_REG, target);
      case BNEZ_A:
        return w.branch("bne", 3, a, ZERO_REG, target);
      case BLTZ_B:
        return w.branch("bltz", 2, b, 0, target);
      case BLEZ_B:
        return w.branch("blez", 2, b, 0, target);
      case BGTZ_B:
        return w.branch("bgtz", 2, b, 0, target);
      case BGEZ_B:
        return w.branch("bgez", 2, b, 0, target);
      case BEQZ_B:
        return w.branch("beq", 3, ZERO_REG, b, target);
      case BNEZ_B:
        return w.branch("bne", 3, ZERO_REG, b, target);
      case GENERAL:
        break;
    }
  };
  const char* set = row.is_unsigned ? "sltu" : "slt";
  if (second.kind == MacroOperand::REGISTER) {
    const int b = second.reg;
    if (b == ZERO_REG) return outcome(row.second_zero, b);
    if (a == ZERO_REG) return outcome(row.first_zero, b);
    w.take_at();
    if (row.swap) {
      w.add(set, 3, AT_REG, b, a);
    } else {
      w.add(set, 3, AT_REG, a, b);
    }
    return w.branch(row.branch_if_set ? "bne" : "beq", 3, AT_REG, ZERO_REG, target);
  }
  if (!require_constant(w, 1)) return w.nop();
  int64_t v = second.value;
  if (row.add_one) {
    // The value plus one, which wraps at 64 bits: ble/bgt of the largest
    // value are always/never true; the unsigned ones of $0 likewise.
    if (!row.is_unsigned && v == INT64_MAX) {
      return row.immediate_branch_if_set ? outcome(ALWAYS_B, 0) : w.nop();
    }
    if (row.is_unsigned && a == ZERO_REG) return outcome(row.first_zero, 0);
    v = static_cast<int64_t>(static_cast<uint64_t>(v) + 1);
  }
  if (v == 0) return outcome(row.immediate_zero, 0);
  if (v == 1) return outcome(row.immediate_one, 0);
  // bge of the smallest value is always true (bgt reaches it by adding one
  // only from the largest, handled above).
  if (!row.is_unsigned && !row.immediate_branch_if_set && v == INT64_MIN) {
    return outcome(ALWAYS_B, 0);
  }
  w.take_at();
  if (signed16(v)) {
    w.add(row.is_unsigned ? "sltiu" : "slti", 3, AT_REG, a, static_cast<int32_t>(v));
  } else {
    load_constant(w, AT_REG, v, true);
    w.add(set, 3, AT_REG, a, AT_REG);
  }
  w.branch(row.immediate_branch_if_set ? "bne" : "beq", 3, AT_REG, ZERO_REG, target);
}

void expand_alu_immediate(Words& w, const AluRow& row) {
  const MacroStatement& s = w.statement();
  const int d = s.operands[0].reg;
  const int r = s.operands[1].reg;
  if (!require_constant(w, 2)) return w.nop();
  const int64_t v = s.operands[2].value;
  switch (row.range) {
    case SIGNED16:
      if (row.negate ? v > -32768 && v <= 32768 : signed16(v)) {
        return w.add(row.immediate_row, 3, d, r, static_cast<int32_t>(row.negate ? -v : v));
      }
      break;
    case UNSIGNED16:
      if (unsigned16(v)) {
        w.add(row.immediate_row, 3, d, r, static_cast<int32_t>(v));
        // nor: the or of the immediate, then its complement.
        if (std::strcmp(row.mnemonic, "nor") == 0) w.add("nor", 3, d, d, ZERO_REG);
        return;
      }
      break;
    case NO_IMMEDIATE:
      break;
  }
  w.take_at();
  load_constant(w, AT_REG, v, row.wide);
  if (row.range == NO_IMMEDIATE) {  // mul
    w.add(row.register_row, 2, r, AT_REG);
    return w.add("mflo", 1, d);
  }
  w.add(row.register_row, 3, d, r, AT_REG);
}

// A register instruction of three operands (or an ALU macro) written with
// two: the first stands for the first two.
bool expand_short_form(Words& w, const MacroStatement& s, MacroExpansion& out) {
  MacroStatement full = s;
  full.count = 3;
  full.operands[2] = s.operands[1];
  full.operands[1] = s.operands[0];
  if (const ShortRow* row = find_row(SHORT_ROWS, s.mnemonic)) {
    const MacroOperand& last = full.operands[2];
    if (last.kind != MacroOperand::VALUE) return false;
    if (!require_constant(w, 1)) {
      w.nop();
      return true;
    }
    const int64_t v = last.value;
    const bool fits = row->last == LAST_SIGNED     ? v >= -32768 && v <= 65535
                      : row->last == LAST_UNSIGNED ? unsigned16(v)
                                                   : v >= 0 && v <= 31;
    if (!fits) w.error("operand 2 out of range");
    w.add(s.mnemonic, 3, full.operands[0].reg, full.operands[1].reg, static_cast<int32_t>(v));
    return true;
  }
  const AluRow* alu = find_row(ALU_ROWS, s.mnemonic);
  if (alu == nullptr || std::strcmp(s.mnemonic, "mul") == 0) return false;
  if (full.operands[2].kind == MacroOperand::REGISTER) {
    w.add(s.mnemonic, 3, full.operands[0].reg, full.operands[1].reg, full.operands[2].reg);
    return true;
  }
  // The immediate's number in messages is the one it has as written.
  Words inner(full, out);
  if (!require_constant(w, 1)) {  // the short form's operand 2 is the full form's third
    w.nop();
    return true;
  }
  expand_alu_immediate(inner, *alu);
  return true;
}

void expand_memory_access(Words& w, const MemoryRow& row) {
  const MacroStatement& s = w.statement();
  const int reg = s.operands[0].reg;
  const MacroOperand& address = s.operands[1];
  const bool base = address.has_base;
  // A known address is read as 32 bits first: 0xffff8000 is -32768.
  if (address.known && signed16(as_32_bits(address.value))) {
    return w.memory(row.mnemonic, reg, static_cast<int32_t>(address.value),
                    base ? address.reg : ZERO_REG);
  }
  // The address's upper part goes into the loaded register when it is a
  // general register other than $0 and the base, else into $at.
  int temp = reg;
  if (!row.loads_gpr || reg == ZERO_REG || (base && address.reg == reg)) {
    temp = AT_REG;
    if (reg != AT_REG || !row.loads_gpr) w.take_at();
  }
  if (address.known) w.narrow(address.value);
  w.add("lui", 2, temp, high_part(address.value));
  if (base) w.add("addu", 3, temp, temp, address.reg);
  w.memory(row.mnemonic, reg, low_part(address.value), temp);
}

bool is_memory_macro(const MacroStatement& s, const MemoryRow& row) {
  if (s.count != 2 || s.operands[1].kind != MacroOperand::MEMORY) return false;
  const auto first = row.fpu ? MacroOperand::FPU_REGISTER : MacroOperand::REGISTER;
  if (s.operands[0].kind != first) return false;
  const MacroOperand& address = s.operands[1];
  return !(address.known && address.has_base && signed16(address.value));
}

}  // namespace

std::string branch_reach_error(int64_t distance) {
  return "branch out of range: the target is " + std::to_string(distance) +
         " bytes from the delay slot, a branch reaches " + std::to_string(BRANCH_REACH_LOW) +
         " to +" + std::to_string(BRANCH_REACH_HIGH);
}

bool names_gnu_macro(const char* mnemonic) {
  for (const MacroRow& row : MACRO_ROWS) {
    if (same_name(row.mnemonic, mnemonic)) return true;
  }
  return find_row(COMPARE_ROWS, mnemonic) != nullptr || find_row(ALU_ROWS, mnemonic) != nullptr ||
         find_row(SHORT_ROWS, mnemonic) != nullptr || find_row(MEMORY_ROWS, mnemonic) != nullptr;
}

// The count, the kind of each operand, whether the first two registers are
// the same (find_macro_row), and whether the second operand is an address
// of a base and a known 16-bit offset (is_memory_macro).
uint32_t gnu_macro_key(const MacroStatement& s) {
  uint32_t key = static_cast<uint32_t>(s.count) & 3;
  for (const MacroOperand& op : s.operands) key = key << 2 | (static_cast<uint32_t>(op.kind) & 3);
  key = key << 1 | (s.operands[0].reg == s.operands[1].reg ? 1 : 0);
  const MacroOperand& address = s.operands[1];
  key = key << 1 | (address.known && address.has_base && signed16(address.value) ? 1 : 0);
  return key;
}

bool is_gnu_macro(const MacroStatement& s) {
  if (find_macro_row(s) != nullptr) return true;
  if (find_row(COMPARE_ROWS, s.mnemonic) != nullptr) {
    return has_shape(s, "RRV") || has_shape(s, "RVV");
  }
  if (const AluRow* row = find_row(ALU_ROWS, s.mnemonic)) {
    if (has_shape(s, "RRV") && row->range != NO_IMMEDIATE) return true;
    if (std::strcmp(s.mnemonic, "mul") != 0 && (has_shape(s, "RR") || has_shape(s, "RV"))) {
      return true;
    }
  }
  if (find_row(SHORT_ROWS, s.mnemonic) != nullptr) return has_shape(s, "RV");
  if (const MemoryRow* row = find_row(MEMORY_ROWS, s.mnemonic)) return is_memory_macro(s, *row);
  return false;
}

bool expand_gnu_macro(const MacroStatement& s, MacroExpansion& out) {
  out = MacroExpansion{};
  if (!is_gnu_macro(s)) return false;
  Words w(s, out);
  if (const MacroRow* row = find_macro_row(s)) {
    switch (row->family) {
      case FIXED:
        expand_fixed(w, *row);
        break;
      case LOAD_IMMEDIATE:
        expand_load_immediate(w);
        break;
      case LOAD_ADDRESS:
        expand_load_address(w);
        break;
      case ALU_IMMEDIATE:
        expand_alu_immediate(w, *find_row(ALU_ROWS, s.mnemonic));
        break;
      case COMPARE_BRANCH:
      case MEMORY_ACCESS:
        break;
    }
    return true;
  }
  if (const CompareRow* row = find_row(COMPARE_ROWS, s.mnemonic)) {
    expand_compare_branch(w, *row);
    return true;
  }
  if (s.count == 2 && find_row(MEMORY_ROWS, s.mnemonic) == nullptr) {
    return expand_short_form(w, s, out);
  }
  if (const AluRow* row = find_row(ALU_ROWS, s.mnemonic)) {
    expand_alu_immediate(w, *row);
    return true;
  }
  expand_memory_access(w, *find_row(MEMORY_ROWS, s.mnemonic));
  return true;
}

}  // namespace gnu
