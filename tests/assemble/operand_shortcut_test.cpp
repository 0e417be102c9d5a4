// Registers, numbers and memory operands of the usual shapes are parsed by
// shortcuts when no symbol can have their names. A table of decoy symbols
// that share each name's first byte and length, but never equal it, turns
// the shortcuts off without changing any answer, so the answers with and
// without the decoys must agree: value, failure, memory parts, messages and
// the division flag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assemble/operands.h"
#include "support/test_support.h"
#include "symbols/symbol_table.h"

namespace {

struct Parsed {
  int32_t value;  // a memory operand's offset
  OperandOutcome outcome;
  int16_t base;
  bool div_zero_seen;
  std::string printed;

  bool operator==(const Parsed&) const = default;
};

Parsed parsed(const OperandResult& result, const TestState& t) {
  return {result.value, result.outcome, result.base, t.s.symbols.div_zero_seen, t.out()};
}

std::ostream& operator<<(std::ostream& os, const Parsed& p) {
  return os << p.value << " outcome " << static_cast<int>(p.outcome) << " base " << p.base
            << (p.div_zero_seen ? " flag " : " ") << testing::PrintToString(p.printed);
}

void define(TestState& t, bool decoys) {
  append_symbol(t.s.symbols.labels, "loop", 0x120);
  append_symbol(t.s.symbols.labels, "r13", 0x40);
  append_symbol(t.s.symbols.constants, "7", 5);
  append_symbol(t.s.symbols.constants, "size", 12);
  append_symbol(t.s.symbols.constants, "#3", 9);
  append_symbol(t.s.symbols.constants, "r9", 2);
  if (decoys) {
    // "\x7f" appears in no operand below, so no decoy is ever found. A name
    // of one character has no decoy; those keep their shortcuts both ways.
    for (char first : std::string("r0123456789#$%-lsx(")) {
      for (size_t length = 2; length <= 9; ++length) {
        std::string decoy(length, '\x7f');
        decoy[0] = first;
        append_symbol(t.s.symbols.constants, decoy, 0);
      }
    }
  }
  t.s.out.location = 0x100;
}

Parsed parse(TestState& t, const std::string& text, OperandKind kind, bool flag) {
  t.s.console.clear_captured();
  t.s.symbols.div_zero_seen = flag;
  return parsed(parse_operand(t.s, text.c_str(), kind), t);
}

TEST(OperandShortcut, AgreesWithTheFullRules) {
  const std::vector<std::string> texts = {
      "r0",     "r5",     "r31",    "r32",    "r9",     "r13",    "r7",     "7",
      "5",      "31",     "32",     "05",     "r05",    "r",      "rr5",    "r5x",
      "#5",     "#3",     "#-5",    "-5",     "#$1F",   "$1F",    "%101",   "#%101",
      "-$8000", "32767",  "65535",  "65536",  "-32768", "-32769", "size",   "-size",
      "#size",  "loop",   "x",      "",       "#",      "-",      "1/0",    "(5)",
      "4(r2)",  "-8(r29)", "(r2)",  "(2)",    "size(r5)", "loop(r1)", "4(r32)", "4(r13)",
      "4(r9)",  "4(7)",   "4(r7)",  "7(r2)",  "-$8000(r0)", "$8000(r0)", "4(r2)x", "4(r2",
      "4r2)",   "1/0(r2)", "(1)(r2)", "4(1/0)", "4()",   "()",     "-(r1)",  "$(r1)"};
  const OperandKind kinds[] = {OP_REGISTER,    OP_IMMEDIATE, OP_UNSIGNED16, OP_SHIFT,
                               OP_CODE10,      OP_BASE_OFFSET, OP_RELATIVE,  OP_TARGET,
                               OP_CODE20,      OP_VALUE,       OP_FPU_REGISTER};
  for (bool flag : {false, true}) {
    TestState quick;
    TestState full;
    define(quick, false);
    define(full, true);
    for (const std::string& text : texts) {
      for (OperandKind kind : kinds) {
        EXPECT_EQ(parse(quick, text, kind, flag), parse(full, text, kind, flag))
            << testing::PrintToString(text) << " kind " << kind << (flag ? " flag" : "");
      }
    }
  }
}

}  // namespace

namespace {

// Operands taken where they stand, without a terminator, give what the
// same texts give terminated: value, failure, memory parts and messages.
TEST(OperandShortcut, TextsWhereTheyStandAgreeWithTerminatedTexts) {
  const std::vector<std::string> texts = {
      "r5",         "7",         "size",    "loop",        "size+4",     "loop+8",
      "$B5-$1F3",   "size&4095", "2*size",  "(size)",      "size|4(r2)", "2414*$1(r18)",
      "loop-4",     "1/0",       "4/0(r2)", "size+x",      "-size+1",    "(1)(r2)",
      "%10110|$4",  "$78*$6",    "-$8000",  "65535+1",     "#size+1",    "#5",
      "r5+1",       "5+1",       "4(r2)",   "size*2(r13)", "(4)(r2)",    "$7FFF+1(r1)",
      "loop+4(r1)", "1+",        "+1",      "((2))",       "(2",         "2)"};
  const OperandKind kinds[] = {OP_REGISTER, OP_IMMEDIATE,   OP_UNSIGNED16, OP_SHIFT,
                               OP_CODE10,   OP_BASE_OFFSET, OP_RELATIVE,   OP_TARGET,
                               OP_CODE20,   OP_ADDRESS,     OP_VALUE,      OP_FPU_REGISTER};
  for (bool flag : {false, true}) {
    for (const std::string& text : texts) {
      for (OperandKind kind : kinds) {
        TestState in_line;
        TestState terminated;
        define(in_line, false);
        define(terminated, false);
        // The text lies in a longer line, as in the work text.
        const std::string line = text + ", r1 ; more(r2)";
        in_line.s.symbols.div_zero_seen = flag;
        const Parsed got =
            parsed(parse_operand(in_line.s, line.data(), text.size(), kind), in_line);
        EXPECT_EQ(got, parse(terminated, text, kind, flag))
            << testing::PrintToString(text) << " kind " << kind << (flag ? " flag" : "");
      }
    }
  }
}

}  // namespace
