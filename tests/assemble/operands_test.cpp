/*
 * Exercises the parsing of a single assembler operand: a text and an operand kind go in, and the
 * resulting value, base register, success or failure and console output are compared with expected
 * ones. Most tests walk a table of cases over a state holding labels, constants and an output
 * location, since names and branch distances depend on all three. The fixture's state is rebuilt
 * for each test but shared by the cases within one, so a parse must leave nothing behind that
 * would change the next. The register name cases build their own state instead, because their
 * symbols would otherwise alter one another's answers.
 */
#include "assemble/operands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/test_support.h"
#include "symbols/symbol_table.h"

namespace {

// The branch of the relative cases stands at this address.
constexpr int32_t BRANCH_AT = 0x100;

// A state with a few labels and constants, the location at the branch.
class Operand : public testing::Test {
 protected:
  // Runs before every test of the fixture. The branch labels are placed around 0x104, the address
  // after the branch at 0x100, because a label's displacement is counted from there and then
  // divided by four.
  void SetUp() override {
    // Distance 0x108 - 0x104 = 4 bytes, which is a displacement of 1 word.
    append_symbol(t.s.symbols.labels, "next", 0x108);
    append_symbol(t.s.symbols.labels, "after", 0x104);
    append_symbol(t.s.symbols.labels, "self", 0x100);
    // 0x8103 - 0x104 = 32767 bytes, the last distance the default range takes; dropping the low
    // two bits gives 8191. The next label lies one byte further and must fail.
    append_symbol(t.s.symbols.labels, "reach", 0x8103);
    append_symbol(t.s.symbols.labels, "beyond", 0x8104);
    // Exactly -32768 bytes from 0x104, giving -8192 words; the label after it is one byte beyond
    // the limit.
    append_symbol(t.s.symbols.labels, "back", 0x104 - 32768);
    append_symbol(t.s.symbols.labels, "behind", 0x104 - 32769);
    // The value 0x20 is 32, just outside 0..31, so parsing "r2" as a register must fail. A result
    // of 2 would mean the register number had won over the symbol.
    append_symbol(t.s.symbols.labels, "r2", 0x20);  // a label named like a register
    // The value differs from 5 on purpose: a result of 3 shows that the symbol was used, 5 that
    // the prefix was stripped.
    append_symbol(t.s.symbols.constants, "r5", 3);  // a constant named like a register
    // Because a symbol has this whole name, the "#" is not taken off as a prefix, and the
    // expression "#7" then fails. Without the constant the same text would be the number 7.
    append_symbol(t.s.symbols.constants, "#7", 9);  // never reachable by name in an expression
    append_symbol(t.s.symbols.constants, "eight", 8);
    append_symbol(t.s.symbols.constants, "base", 29);
    // Needed before any relative operand is parsed, as label distances are measured from this
    // location.
    t.s.out.location = BRANCH_AT;
  }

  // The framework makes a new fixture object for each test, so symbols that one test appends do
  // not reach another.
  TestState t;
};

// One text parsed as one kind. The text is a std::string so that the long cases can be built by
// pad.
struct ValueCase {
  const char* name;
  OperandKind kind;
  std::string text;
  std::optional<int32_t> value;  // nullopt: the operand fails
};

// Builds a text of exactly `length` characters by putting zeros between head and tail: pad("r",
// 255, "5") is "r", 253 zeros and "5", which still means register 5. `length` must be at least the
// two sizes together, since the unsigned subtraction would otherwise wrap to a huge count.
std::string pad(const std::string& head, size_t length, const std::string& tail) {
  std::string text = head;
  text.append(length - head.size() - tail.size(), '0');
  return text.append(tail);
}

// Limits come in pairs, the last accepted value and the first rejected one. Only a bare label is
// turned into a distance from the branch: "next" gives 1, but "next+4" is the plain number 0x10C,
// hence 0x10C >> 2 = 67. Negative displacements round down, so -5 gives -2. A jump target keeps
// bits 27..0 and drops the low two: $80000400 becomes 0x400, then 0x100.
const ValueCase VALUE_CASES[] = {
    // Registers: an optional "r", 0..31.
    {"reg r0", OP_REGISTER, "r0", 0},
    {"reg 0", OP_REGISTER, "0", 0},
    {"reg r31", OP_REGISTER, "r31", 31},
    {"reg 31", OP_REGISTER, "31", 31},
    {"reg hex", OP_REGISTER, "$1F", 31},
    {"reg r32", OP_REGISTER, "r32", std::nullopt},
    {"reg 32", OP_REGISTER, "32", std::nullopt},
    {"reg -1", OP_REGISTER, "-1", std::nullopt},
    {"reg uppercase R is not a prefix", OP_REGISTER, "R5", std::nullopt},
    {"reg only one r is skipped", OP_REGISTER, "rr1", std::nullopt},
    {"reg bare r", OP_REGISTER, "r", std::nullopt},
    {"reg hash is not its prefix", OP_REGISTER, "#5", std::nullopt},
    {"reg constant named r5", OP_REGISTER, "r5", 3},
    {"reg label named r2 keeps its value", OP_REGISTER, "r2", std::nullopt},
    {"reg expression", OP_REGISTER, "r1+2", 3},
    {"reg 255 characters", OP_REGISTER, pad("r", 255, "5"), 5},
    // Immediates: an optional "#", -32768..65535.
    {"imm lowest", OP_IMMEDIATE, "-32768", -32768},
    {"imm -1", OP_IMMEDIATE, "-1", -1},
    {"imm highest", OP_IMMEDIATE, "65535", 65535},
    {"imm prefixed", OP_IMMEDIATE, "#65535", 65535},
    {"imm prefixed negative", OP_IMMEDIATE, "#-1", -1},
    {"imm below", OP_IMMEDIATE, "-32769", std::nullopt},
    {"imm above", OP_IMMEDIATE, "65536", std::nullopt},
    {"imm only one hash is skipped", OP_IMMEDIATE, "##5", std::nullopt},
    {"imm r is not its prefix", OP_IMMEDIATE, "r5", 3},  // the constant r5
    {"imm constant named #7 is not stripped", OP_IMMEDIATE, "#7", std::nullopt},
    {"imm 255 characters", OP_IMMEDIATE, pad("#", 255, "65535"), 65535},
    // Branch displacements, the branch at 0x100.
    {"rel label after the delay slot", OP_RELATIVE, "next", 1},
    {"rel label of the delay slot", OP_RELATIVE, "after", 0},
    {"rel label of the branch itself", OP_RELATIVE, "self", -1},
    {"rel farthest forward label", OP_RELATIVE, "reach", 8191},
    {"rel label one past forward", OP_RELATIVE, "beyond", std::nullopt},
    {"rel farthest backward label", OP_RELATIVE, "back", -8192},
    {"rel label one past backward", OP_RELATIVE, "behind", std::nullopt},
    {"rel number 8", OP_RELATIVE, "8", 2},
    {"rel number -4", OP_RELATIVE, "-4", -1},
    {"rel number -5 rounds down", OP_RELATIVE, "-5", -2},
    {"rel number 32767", OP_RELATIVE, "32767", 8191},
    {"rel number -32768", OP_RELATIVE, "-32768", -8192},
    {"rel number 32768", OP_RELATIVE, "32768", std::nullopt},
    {"rel number -32769", OP_RELATIVE, "-32769", std::nullopt},
    {"rel constant is not adjusted", OP_RELATIVE, "eight", 2},
    {"rel label plus 4 is a plain displacement", OP_RELATIVE, "next+4", 0x10C >> 2},
    {"rel far label plus 0 is out of range", OP_RELATIVE, "beyond+0", std::nullopt},
    {"rel hash is an expression error", OP_RELATIVE, "#8", std::nullopt},
    // Jump targets: bits 27..0 in words, no range.
    {"target high bits dropped", OP_TARGET, "$80000400", 0x100},
    {"target all ones", OP_TARGET, "$FFFFFFFF", 0x3FFFFFF},
    {"target label is not adjusted", OP_TARGET, "next", 0x108 >> 2},
    {"target hash is an expression error", OP_TARGET, "#4", std::nullopt},
    // The remaining ranges, at and just past each limit.
    {"shift 0", OP_SHIFT, "0", 0},
    {"shift 31", OP_SHIFT, "#31", 31},
    {"shift 32", OP_SHIFT, "32", std::nullopt},
    {"shift -1", OP_SHIFT, "-1", std::nullopt},
    {"code10 1023", OP_CODE10, "1023", 1023},
    {"code10 1024", OP_CODE10, "1024", std::nullopt},
    {"code10 -1", OP_CODE10, "-1", std::nullopt},
    {"code20 1048575", OP_CODE20, "1048575", 1048575},
    {"code20 1048576", OP_CODE20, "1048576", std::nullopt},
    {"code20 -1", OP_CODE20, "#-1", std::nullopt},
    {"code25 33554431", OP_CODE25, "33554431", 33554431},
    {"code25 33554432", OP_CODE25, "33554432", std::nullopt},
    {"code25 -1", OP_CODE25, "-1", std::nullopt},
    {"unsigned16 0", OP_UNSIGNED16, "0", 0},
    {"unsigned16 65535", OP_UNSIGNED16, "65535", 65535},
    {"unsigned16 65536", OP_UNSIGNED16, "65536", std::nullopt},
    {"unsigned16 -1", OP_UNSIGNED16, "-1", std::nullopt},
    {"address 0", OP_ADDRESS, "0", 0},
    {"address highest", OP_ADDRESS, "#$7FFFFFFF", 0x7FFFFFFF},
    {"address bit 31", OP_ADDRESS, "$80000000", std::nullopt},
    {"address all ones", OP_ADDRESS, "$FFFFFFFF", std::nullopt},
    {"value bit 31", OP_VALUE, "$80000400", INT32_MIN + 0x400},
    {"value all ones", OP_VALUE, "#$FFFFFFFF", -1},
    {"value lowest", OP_VALUE, "-2147483648", INT32_MIN},
    // Texts that do not evaluate.
    {"undefined name", OP_IMMEDIATE, "nosuch", std::nullopt},
    {"empty text", OP_IMMEDIATE, "", std::nullopt},
};

// All cases share one state, so this also shows that a failed operand does not disturb the ones
// parsed after it.
TEST_F(Operand, ValueByKind) {
  for (const auto& c : VALUE_CASES) {
    SCOPED_TRACE(c.name);
    const OperandResult got = parse_operand(t.s, c.text.c_str(), c.kind);
    if (c.value) {
      EXPECT_TRUE(got.ok());
      EXPECT_EQ(got.value, *c.value);
    } else {
      // Checks for the exact outcome rather than just "not ok", so another kind of failure would
      // be noticed. The value is not compared, as it has no meaning here.
      EXPECT_EQ(got.outcome, OperandOutcome::Invalid);
    }
    // Parsing must only read the location; if it moved, the later relative cases would be measured
    // from the wrong address.
    EXPECT_EQ(t.s.out.location, BRANCH_AT);
  }
  // Checked once for the whole table: even the failing texts, such as the undefined name and the
  // empty one, must print nothing.
  EXPECT_EQ(t.out(), "");
}

// The offset and base are compared only in rows where `good` is true; in the others their zeros
// are not looked at.
struct MemoryCase {
  const char* name;
  std::string text;
  bool good;
  int32_t offset;
  int16_t base;
};

// The offset is signed 16-bit here, so 32768 fails although an immediate would take it. Both parts
// may be expressions: "4*2(r1+1)" has offset 8 and base 2, the "r" being stripped before 1+1 is
// evaluated. Each part may have up to 33 characters: pad("", 33, "12") is 31 zeros and "12" and
// gives 12, while one more zero makes the operand fail.
const MemoryCase MEMORY_CASES[] = {
    {"negative offset", "-8(r29)", true, -8, 29},
    {"base without prefix", "8(29)", true, 8, 29},
    {"text after the base fails", "8(r29)xyz", false, 0, 0},
    {"a second base fails", "8(r29)(r1)", false, 0, 0},
    {"a second closing parenthesis fails", "8(r29))", false, 0, 0},
    {"offset in parentheses fails", "(4)(r29)", false, 0, 0},
    {"expression in parentheses as offset fails", "(4+4)(r29)", false, 0, 0},
    {"parenthesized term leading the offset fails", "(4)+4(r29)", false, 0, 0},
    {"expression offset without parentheses", "4+4(r29)", true, 8, 29},
    {"empty offset is 0", "(r29)", true, 0, 29},
    {"lowest offset", "-32768(r0)", true, -32768, 0},
    {"highest offset", "32767(r31)", true, 32767, 31},
    {"label offset is not adjusted", "next(r1)", true, 0x108, 1},
    {"constant offset", "eight(base)", true, 8, 29},
    {"constant named r5 as base", "0(r5)", true, 0, 3},
    {"expression parts", "4*2(r1+1)", true, 8, 2},
    {"offset of 33 characters", pad("", 33, "12") + "(r1)", true, 12, 1},
    {"base of 33 characters", "0(" + pad("r", 33, "7") + ")", true, 0, 7},
    {"no parenthesis", "8", false, 0, 0},
    {"no closing parenthesis", "8(r29", false, 0, 0},
    {"base 32", "0(r32)", false, 0, 0},
    {"base -1", "0(-1)", false, 0, 0},
    {"empty base", "0()", false, 0, 0},
    {"offset 32768", "32768(r1)", false, 0, 0},
    {"offset -32769", "-32769(r1)", false, 0, 0},
    {"undefined offset", "nosuch(r29)", false, 0, 0},
    {"offset of 34 characters", pad("", 34, "12") + "(r1)", false, 0, 0},
    {"base of 34 characters", "0(" + pad("r", 34, "7") + ")", false, 0, 0},
    {"operand of 255 characters", pad("", 251, "1") + "(r1)", false, 0, 0},
};

// A memory operand returns two numbers, the offset in `value` and the register in `base`, so a
// good case must check both.
TEST_F(Operand, MemoryOperandParts) {
  for (const auto& c : MEMORY_CASES) {
    SCOPED_TRACE(c.name);
    const OperandResult got = parse_operand(t.s, c.text.c_str(), OP_BASE_OFFSET);
    if (c.good) {
      EXPECT_TRUE(got.ok());
      EXPECT_EQ(got.value, c.offset);
      EXPECT_EQ(got.base, c.base);
    } else {
      EXPECT_EQ(got.outcome, OperandOutcome::Invalid);
    }
  }
  // Every malformed or out-of-range row above must fail without a message.
  EXPECT_EQ(t.out(), "");
}

TEST_F(Operand, OnlyTheEvaluatorSpeaks) {
  // The evaluator's own diagnostic may come out; parse_operand adds nothing.
  t.s.scan.line_number = 4;
  // The parenthesis is never closed, which the evaluator reports itself; the caller still gets an
  // ordinary invalid result.
  EXPECT_EQ(parse_operand(t.s, "(1+2", OP_REGISTER).outcome, OperandOutcome::Invalid);
  // Comparing the entire output, with its leading newline and the line number set above, also
  // proves that no second message follows the evaluator's.
  EXPECT_EQ(t.out(), "\ntest.asm: Parathensis Error in line 4!");
}

// The first parse is asserted to fail, because without a failure to clear the second one would
// prove nothing. 99 is outside 0..31, and no symbol of the fixture is called r9, so that text
// reads as plain register 9.
TEST_F(Operand, AGoodOperandClearsAnEarlierFailure) {
  ASSERT_FALSE(parse_operand(t.s, "r99", OP_REGISTER).ok());
  const OperandResult good = parse_operand(t.s, "r9", OP_REGISTER);
  EXPECT_TRUE(good.ok());
  EXPECT_EQ(good.value, 9);
}

// A branch's reach in the default language and in the extended one, the
// branch at 0x100: the extended one also takes multiples of four out to
// -131072..131068 bytes, and nothing else beyond the default's range.
TEST_F(Operand, BranchReachByLanguage) {
  // The expected displacement in words for each language; nullopt means the operand fails there.
  struct Case {
    const char* text;
    std::optional<int32_t> normal;
    std::optional<int32_t> extended;
  };
  // Distances count from the instruction after the branch, 0x104. The extended limits are those of
  // a signed 16-bit word count: 32767 * 4 = 131068 and -32768 * 4 = -131072.
  const int32_t next = BRANCH_AT + 4;
  append_symbol(t.s.symbols.labels, "far_reach", next + 131068);
  append_symbol(t.s.symbols.labels, "far_beyond", next + 131072);
  append_symbol(t.s.symbols.labels, "far_back", next - 131072);
  append_symbol(t.s.symbols.labels, "far_behind", next - 131076);
  // Beyond the default range and not a multiple of four, so it must fail in both languages.
  append_symbol(t.s.symbols.labels, "odd_beyond", next + 32769);
  // Labels and plain numbers take the same limits, but a number is already the distance: "32768"
  // and the label "beyond" both mean 32768 bytes and give 8192 when extended. Alignment matters
  // only outside the default range: 32767 drops its low bits and gives 8191 in both languages,
  // while 32769 fails in both.
  const Case cases[] = {
      {"reach", 8191, 8191},
      {"back", -8192, -8192},
      {"beyond", std::nullopt, 8192},
      {"behind", std::nullopt, std::nullopt},  // -32769: not a multiple of four
      {"far_reach", std::nullopt, 32767},
      {"far_back", std::nullopt, -32768},
      {"far_beyond", std::nullopt, std::nullopt},
      {"far_behind", std::nullopt, std::nullopt},
      {"odd_beyond", std::nullopt, std::nullopt},
      {"-5", -2, -2},  // inside the default range the low bits are dropped as before
      {"32767", 8191, 8191},
      {"32768", std::nullopt, 8192},
      {"32769", std::nullopt, std::nullopt},
      {"32770", std::nullopt, std::nullopt},
      {"-32772", std::nullopt, -8193},
      {"-32770", std::nullopt, std::nullopt},
      {"131068", std::nullopt, 32767},
      {"131072", std::nullopt, std::nullopt},
      {"-131072", std::nullopt, -32768},
      {"-131076", std::nullopt, std::nullopt},
      {"-131071", std::nullopt, std::nullopt},
  };
  for (bool extended : {false, true}) {
    // The same state serves both passes, so the language has to be looked up at each parse and not
    // fixed when the symbols are defined.
    t.s.extended = extended;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.text) + (extended ? " extended" : " default"));
      const std::optional<int32_t>& want = extended ? c.extended : c.normal;
      const OperandResult got = parse_operand(t.s, c.text, OP_RELATIVE);
      EXPECT_EQ(got.ok(), want.has_value());
      if (want) {
        EXPECT_EQ(got.value, *want);
      }
    }
  }
  EXPECT_EQ(t.out(), "");
}

// Any 32-bit value, with an optional "#": the address of .org in the extended
// language.
TEST_F(Operand, ValueKindTakesAll32Bits) {
  // Values with bit 31 set come back as the negative number of the same bits, so $80000400 is
  // INT32_MIN + 0x400. The label gives its plain address 0x108, not a distance from the branch.
  const std::pair<const char*, int32_t> cases[] = {
      {"$80000400", static_cast<int32_t>(0x80000400u)},
      {"#$FFFFFFFF", -1},
      {"-2147483648", INT32_MIN},
      {"0", 0},
      {"next", 0x108},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    const OperandResult got = parse_operand(t.s, text, OP_VALUE);
    EXPECT_TRUE(got.ok());
    EXPECT_EQ(got.value, want);
  }
  // This kind has no range to miss, but the text must still evaluate.
  EXPECT_FALSE(parse_operand(t.s, "nosuch", OP_VALUE).ok());
}

TEST_F(Operand, BranchDistanceFollowsTheLocation) {
  // The same label gives another displacement from another branch address,
  // and the arithmetic wraps rather than overflowing.
  struct Case {
    int32_t location;
    const char* text;
    int32_t value;
  };
  // The lowest 32-bit address, used to make the distance cross the point where addresses wrap.
  append_symbol(t.s.symbols.labels, "top", INT32_MIN);
  // From 0x0F8 the next instruction is at 0x0FC, so "next" is 12 bytes ahead, or 3 words; from
  // 0x110 it is 12 bytes behind 0x114, or -3. INT32_MAX - 3 plus 4 wraps to INT32_MIN, where "top"
  // stands, giving 0. From INT32_MIN itself the label is 4 bytes back, or -1.
  const Case cases[] = {
      {0x0F8, "next", 3},
      {0x110, "next", -3},
      {INT32_MAX - 3, "top", 0},  // the instruction after wraps to the label
      {INT32_MIN, "top", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.location);
    // Must be set before the parse, as it is the only thing that changes the answer for the same
    // label.
    t.s.out.location = c.location;
    const OperandResult got = parse_operand(t.s, c.text, OP_RELATIVE);
    EXPECT_TRUE(got.ok());
    EXPECT_EQ(got.value, c.value);
  }
}

}  // namespace

// A known operand is one whose every name is defined by now: it gives
// what parse_operand gives, without a message; any other text is not
// known, also one that parse_operand would read as digits.
TEST_F(Operand, KnownOperandsGiveTheirValueSilently) {
  // Here nullopt means only that the operand is not known yet, not that parse_operand would fail:
  // "c" is unknown although it evaluates to 12.
  struct Case {
    const char* text;
    OperandKind kind;
    std::optional<int32_t> value;
  };
  // The unknown rows cover different reasons: an undefined name, a division by zero, a broken
  // expression, a value past the limit of its kind (70000 > 65535) and a memory operand.
  // "next+eight" is known because both names are defined: 0x108 + 8 = 0x110.
  const Case cases[] = {
      {"$80000400", OP_VALUE, INT32_MIN + 0x400},
      {"#-5", OP_VALUE, -5},
      {"next+eight", OP_VALUE, 0x110},
      {"(eight*2)", OP_VALUE, 16},
      {"c", OP_VALUE, std::nullopt},  // no symbol: read as the digit 12 only when evaluated
      {"eight+later", OP_VALUE, std::nullopt},
      {"1/0", OP_VALUE, std::nullopt},
      {"(1+2", OP_VALUE, std::nullopt},
      {"70000", OP_IMMEDIATE, std::nullopt},
      {"65535", OP_IMMEDIATE, 65535},
      {"4(r2)", OP_BASE_OFFSET, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int32_t value = 0;
    // The text is passed with its length, and the answer comes back through `value`, which is read
    // below only when the call returns true.
    const bool known = known_operand(t.s, c.text, std::strlen(c.text), c.kind, value);
    EXPECT_EQ(known, c.value.has_value());
    // Also keeps the unknown texts away from parse_operand, which would print a message for "(1+2"
    // and spoil the check for empty output after the loop.
    if (!known) continue;
    EXPECT_EQ(value, *c.value);
    EXPECT_EQ(parse_operand(t.s, c.text, c.kind).value, *c.value);
  }
  EXPECT_EQ(t.out(), "");
  // The "1/0" case must be turned down without recording a division by zero, since nothing was
  // really evaluated for the program.
  EXPECT_FALSE(t.s.symbols.div_zero_seen);
}

namespace {

// A register operand as each language reads it, on a state holding the
// given constants and labels.
struct RegisterNameCase {
  std::string name;
  OperandKind kind;
  std::string text;
  // Symbols to define before the parse; most cases have none, so that the name itself decides.
  std::vector<std::pair<std::string, int32_t>> constants;
  std::vector<std::pair<std::string, int32_t>> labels;
  // The value (for a memory operand, its base) in the default language and
  // with --extended; nullopt: the operand fails.
  std::optional<int32_t> without;
  std::optional<int32_t> with;
};

// The ABI names of the general registers and their numbers.
const std::pair<const char*, int32_t> ABI_NAMES[] = {
    {"zero", 0}, {"at", 1},  {"v0", 2},  {"v1", 3},  {"a0", 4},  {"a1", 5},  {"a2", 6},
    {"a3", 7},   {"t0", 8},  {"t1", 9},  {"t2", 10}, {"t3", 11}, {"t4", 12}, {"t5", 13},
    {"t6", 14},  {"t7", 15}, {"s0", 16}, {"s1", 17}, {"s2", 18}, {"s3", 19}, {"s4", 20},
    {"s5", 21},  {"s6", 22}, {"s7", 23}, {"t8", 24}, {"t9", 25}, {"k0", 26}, {"k1", 27},
    {"gp", 28},  {"sp", 29}, {"fp", 30}, {"s8", 30}, {"ra", 31},
};

// Makes four cases for each ABI name, bare and with "$", each alone and as the base of a memory
// operand, then a sample of f registers, then the cases with symbols and odd spellings written by
// hand.
std::vector<RegisterNameCase> register_name_cases() {
  std::vector<RegisterNameCase> cases;
  for (const auto& [abi, number] : ABI_NAMES) {
    // The default language reads "ra" as the prefix r and a, the hex digit
    // 10, and the extended language keeps that; "$ra" is r31.
    const bool ra = std::string(abi) == "ra";
    // "ra" is the one ABI name here that the default language accepts, so it needs its own
    // expectation in both languages.
    const std::optional<int32_t> without = ra ? std::optional(10) : std::nullopt;
    const std::optional<int32_t> with = ra ? std::optional(10) : std::optional(number);
    cases.push_back({abi, OP_REGISTER, abi, {}, {}, without, with});
    cases.push_back({std::string(abi) + " as a base", OP_BASE_OFFSET, std::string("-4(") + abi + ")",
                     {}, {}, without, with});
    // With "$" the register name comes before the hex reading in the extended language: "$a0" is
    // register 4 there, although a and 0 are hex digits too. The default language has no such
    // names and must refuse all of these.
    const std::string dollar = std::string("$") + abi;
    cases.push_back({dollar, OP_REGISTER, dollar, {}, {}, std::nullopt, number});
    cases.push_back({dollar + " as a base", OP_BASE_OFFSET, "8(" + dollar + ")", {}, {}, std::nullopt,
                     number});
  }
  // Takes both ends of 0..31 and numbers of one and two digits.
  for (int n : {0, 1, 9, 10, 17, 31}) {
    const std::string f = "f" + std::to_string(n);
    cases.push_back({f, OP_FPU_REGISTER, f, {}, {}, std::nullopt, n});
  }
  // A symbol of the exact name wins over the register, even when its value is unusable: gp = 40
  // fails instead of falling back to 28. A "$" name ignores symbols, so "$sp" stays 29 beside a
  // constant sp. For "ra" the prefix is stripped first, so a symbol called a supplies the value,
  // unless a symbol ra exists.
  const std::vector<RegisterNameCase> more = {
      {"a constant t0 keeps its value", OP_REGISTER, "t0", {{"t0", 5}}, {}, 5, 5},
      {"a label sp keeps its value", OP_REGISTER, "sp", {}, {{"sp", 12}}, 12, 12},
      {"a label sp keeps its value as a base", OP_BASE_OFFSET, "0(sp)", {}, {{"sp", 12}}, 12, 12},
      {"($sp) is a memory operand of offset 0", OP_BASE_OFFSET, "($sp)", {}, {}, std::nullopt, 29},
      {"text after ($sp) fails", OP_BASE_OFFSET, "4($sp)x", {}, {}, std::nullopt, std::nullopt},
      {"an offset in parentheses before ($sp) fails", OP_BASE_OFFSET, "(4)($sp)", {}, {},
       std::nullopt, std::nullopt},
      {"an offset in parentheses before (sp) fails", OP_BASE_OFFSET, "(4)(sp)", {}, {},
       std::nullopt, std::nullopt},
      {"a second base after (sp) fails", OP_BASE_OFFSET, "0(sp)(r1)", {}, {}, std::nullopt,
       std::nullopt},
      {"a constant a makes ra its value", OP_REGISTER, "ra", {{"a", 3}}, {}, 3, 3},
      {"a label a makes ra its value", OP_REGISTER, "ra", {}, {{"a", 4}}, 4, 4},
      {"a constant ra keeps its value", OP_REGISTER, "ra", {{"ra", 6}}, {}, 6, 6},
      {"a constant sp leaves $sp a register", OP_REGISTER, "$sp", {{"sp", 6}}, {}, std::nullopt, 29},
      {"$ and digits stay a hex number", OP_REGISTER, "$1F", {}, {}, 31, 31},
      {"$f3 is a floating-point register", OP_FPU_REGISTER, "$f3", {{"f3", 7}}, {}, std::nullopt, 3},
      {"$f31 is a floating-point register", OP_FPU_REGISTER, "$f31", {}, {}, std::nullopt, 31},
      {"$sp is no floating-point register", OP_FPU_REGISTER, "$sp", {}, {}, std::nullopt, std::nullopt},
      {"a constant out of range named like a register fails", OP_REGISTER, "gp", {{"gp", 40}}, {},
       std::nullopt, std::nullopt},
      // A name that shares first byte and length with t0 is no symbol t0.
      {"a symbol tx leaves t0 a register", OP_REGISTER, "t0", {{"tx", 2}}, {{"ty", 3}}, std::nullopt, 8},
      {"a constant f3 keeps its value", OP_FPU_REGISTER, "f3", {{"f3", 7}}, {}, 7, 7},
      {"a label f3 keeps its value", OP_FPU_REGISTER, "f3", {}, {{"f3", 16}}, 16, 16},
      {"a constant fx leaves f3 a register", OP_FPU_REGISTER, "f3", {{"fx", 1}}, {}, std::nullopt, 3},
      {"numbers name floating-point registers", OP_FPU_REGISTER, "r31", {}, {}, 31, 31},
      {"digits alone name floating-point registers", OP_FPU_REGISTER, "17", {}, {}, 17, 17},
      {"two digits after f", OP_FPU_REGISTER, "f05", {}, {}, std::nullopt, 5},
      {"f32 is no register", OP_FPU_REGISTER, "f32", {}, {}, std::nullopt, std::nullopt},
      {"f alone is a hex digit 15", OP_FPU_REGISTER, "f", {}, {}, 15, 15},
      {"F3 is no register", OP_FPU_REGISTER, "F3", {}, {}, std::nullopt, std::nullopt},
      {"f3 is no general register", OP_REGISTER, "f3", {}, {}, std::nullopt, std::nullopt},
      {"sp is no floating-point register", OP_FPU_REGISTER, "sp", {}, {}, std::nullopt, std::nullopt},
      {"names are case-sensitive", OP_REGISTER, "SP", {}, {}, std::nullopt, std::nullopt},
      {"a name in an expression is no register", OP_REGISTER, "sp+1", {}, {}, std::nullopt, std::nullopt},
      {"a name with a prefix is no register", OP_REGISTER, "rsp", {}, {}, std::nullopt, std::nullopt},
  };
  cases.insert(cases.end(), more.begin(), more.end());
  return cases;
}

// Register names: numbers in both languages; the ABI names of the general
// registers and f0..f31 with --extended only; a symbol of such a name keeps
// its value in both.
TEST(RegisterNames, ByLanguageAndSymbols) {
  for (const RegisterNameCase& c : register_name_cases()) {
    for (bool extended : {false, true}) {
      SCOPED_TRACE(c.name + (extended ? " (extended)" : ""));
      // A new state for each case and language, since a constant such as t0 left over from one
      // case would change what the same text means in the next.
      TestState t;
      t.s.extended = extended;
      for (const auto& [name, value] : c.constants)
        append_symbol(t.s.symbols.constants, name, value);
      for (const auto& [name, value] : c.labels) append_symbol(t.s.symbols.labels, name, value);
      const std::optional<int32_t> expected = extended ? c.with : c.without;
      const OperandResult got = parse_operand(t.s, c.text.c_str(), c.kind);
      // In a memory operand the register is the base; the offset is not checked here.
      const int32_t value = c.kind == OP_BASE_OFFSET ? got.base : got.value;
      if (expected) {
        // If an operand fails unexpectedly, the console text is shown with the failure, as it may
        // hold the evaluator's message.
        EXPECT_TRUE(got.ok()) << t.out();
        EXPECT_EQ(value, *expected);
      } else {
        EXPECT_FALSE(got.ok()) << value;
      }
    }
  }
}

}  // namespace
