#include "assemble/operands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "support/test_support.h"
#include "symbols/symbol_table.h"

namespace {

// The branch of the relative cases stands at this address.
constexpr int32_t BRANCH_AT = 0x100;

// A state with a few labels and constants, the location at the branch.
class Operand : public testing::Test {
 protected:
  void SetUp() override {
    append_symbol(t.s.labels, "next", 0x108);
    append_symbol(t.s.labels, "after", 0x104);
    append_symbol(t.s.labels, "self", 0x100);
    append_symbol(t.s.labels, "reach", 0x8103);
    append_symbol(t.s.labels, "beyond", 0x8104);
    append_symbol(t.s.labels, "back", 0x104 - 32768);
    append_symbol(t.s.labels, "behind", 0x104 - 32769);
    append_symbol(t.s.labels, "r2", 0x20);     // a label named like a register
    append_symbol(t.s.constants, "r5", 3);     // a constant named like a register
    append_symbol(t.s.constants, "#7", 9);     // never reachable by name in an expression
    append_symbol(t.s.constants, "eight", 8);
    append_symbol(t.s.constants, "base", 29);
    t.s.location = BRANCH_AT;
  }

  TestState t;
};

struct ValueCase {
  const char* name;
  OperandKind kind;
  std::string text;
  std::optional<int32_t> value;  // nullopt: the operand fails
};

std::string pad(const std::string& head, size_t length, const std::string& tail) {
  std::string text = head;
  text.append(length - head.size() - tail.size(), '0');
  return text.append(tail);
}

const ValueCase kValueCases[] = {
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

TEST_F(Operand, ValueByKind) {
  for (const auto& c : kValueCases) {
    SCOPED_TRACE(c.name);
    t.s.operand_error = ST_FAIL;  // must not leak from a previous operand
    int32_t value = parse_operand(t.s, c.text.c_str(), c.kind);
    if (c.value) {
      EXPECT_EQ(t.s.operand_error, ST_OK);
      EXPECT_EQ(value, *c.value);
    } else {
      EXPECT_EQ(t.s.operand_error, ST_FAIL);
    }
    EXPECT_EQ(t.s.location, BRANCH_AT);
  }
  EXPECT_EQ(t.out(), "");
}

struct MemoryCase {
  const char* name;
  std::string text;
  bool good;
  int32_t offset;
  int16_t base;
};

const MemoryCase kMemoryCases[] = {
    {"negative offset", "-8(r29)", true, -8, 29},
    {"base without prefix", "8(29)", true, 8, 29},
    {"text after the parenthesis is ignored", "8(r29)xyz", true, 8, 29},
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
    {"the first parenthesis ends the offset", "(4)(r1)", true, 0, 4},
    {"offset of 34 characters", pad("", 34, "12") + "(r1)", false, 0, 0},
    {"base of 34 characters", "0(" + pad("r", 34, "7") + ")", false, 0, 0},
    {"operand of 255 characters", pad("", 251, "1") + "(r1)", false, 0, 0},
};

TEST_F(Operand, MemoryOperandParts) {
  for (const auto& c : kMemoryCases) {
    SCOPED_TRACE(c.name);
    t.s.mem_offset = 12345;
    t.s.mem_base = 99;
    int32_t value = parse_operand(t.s, c.text.c_str(), OP_BASE_OFFSET);
    if (c.good) {
      EXPECT_EQ(t.s.operand_error, ST_OK);
      EXPECT_EQ(value, 0);
      EXPECT_EQ(t.s.mem_offset, c.offset);
      EXPECT_EQ(t.s.mem_base, c.base);
    } else {
      EXPECT_EQ(t.s.operand_error, ST_FAIL);
    }
  }
  EXPECT_EQ(t.out(), "");
}

TEST_F(Operand, OnlyTheEvaluatorSpeaks) {
  // The evaluator's own diagnostic may come out; parse_operand adds nothing.
  t.s.line_number = 4;
  parse_operand(t.s, "(1+2", OP_REGISTER);
  EXPECT_EQ(t.s.operand_error, ST_FAIL);
  EXPECT_EQ(t.out(), "\ntest.asm: Parathensis Error in line 4!");
}

TEST_F(Operand, AGoodOperandClearsAnEarlierFailure) {
  parse_operand(t.s, "r99", OP_REGISTER);
  ASSERT_EQ(t.s.operand_error, ST_FAIL);
  EXPECT_EQ(parse_operand(t.s, "r9", OP_REGISTER), 9);
  EXPECT_EQ(t.s.operand_error, ST_OK);
}

TEST_F(Operand, BranchDistanceFollowsTheLocation) {
  // The same label gives another displacement from another branch address,
  // and the arithmetic wraps rather than overflowing.
  struct Case {
    int32_t location;
    const char* text;
    int32_t value;
  };
  append_symbol(t.s.labels, "top", INT32_MIN);
  const Case cases[] = {
      {0x0F8, "next", 3},
      {0x110, "next", -3},
      {INT32_MAX - 3, "top", 0},  // the instruction after wraps to the label
      {INT32_MIN, "top", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.location);
    t.s.location = c.location;
    EXPECT_EQ(parse_operand(t.s, c.text, OP_RELATIVE), c.value);
    EXPECT_EQ(t.s.operand_error, ST_OK);
  }
}

}  // namespace

namespace {

// A settled operand is one whose every name is defined by now: it gives
// what parse_operand gives, without a message; any other text is not
// settled, also one that parse_operand would read as digits.
TEST_F(Operand, SettledOperandsGiveTheirValueSilently) {
  struct Case {
    const char* text;
    OperandKind kind;
    std::optional<int32_t> value;
  };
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
    const bool settled = settled_operand(t.s, c.text, std::strlen(c.text), c.kind, value);
    EXPECT_EQ(settled, c.value.has_value());
    if (!settled) continue;
    EXPECT_EQ(value, *c.value);
    EXPECT_EQ(parse_operand(t.s, c.text, c.kind), *c.value);
  }
  EXPECT_EQ(t.out(), "");
  EXPECT_FALSE(t.s.div_zero_seen);
}

}  // namespace
