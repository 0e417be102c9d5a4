#include "symbols/constants.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "source/scanner.h"
#include "support/symbol_values.h"
#include "support/test_support.h"
#include "symbols/symbol_table.h"

namespace {

// Runs the equ handler for NAME with the scanner standing behind "equ", in
// front of `rest`.
Status equ_statement(TestState& t, const std::string& name, const std::string& rest) {
  t.load(rest);
  t.s.console.clear_captured();
  std::strcpy(t.s.scan.token, name.c_str());
  return define_constant(t.s);
}

std::string value_error(const std::string& text) {
  return "\ntest.asm: Error in line 1 : Constant value >" + text + "< not of required size/type!";
}

// The prefix followed by the number.
std::string numbered(std::string prefix, int number) { return prefix += std::to_string(number); }

const std::string DUPLICATE_X = "\ntest.asm: Error in line 1 : Symbol >x< defined more than once!";

TEST(Constants, DefinitionLeavesTheRestOfTheLine) {
  TestState t;
  ASSERT_EQ(equ_statement(t, "x", " 12 more\n"), ST_DONE);
  EXPECT_EQ(constant_value(t.s, "x"), 12);
  EXPECT_EQ(t.out(), "");
  char buf[TOKEN_SIZE];
  ASSERT_EQ(next_token(t.s, buf), TK_WORD);
  EXPECT_STREQ(buf, "more");
}

struct RangeCase {
  const char* expression;
  bool accepted;
  int32_t value;
};

// Defines x as the expression of a case, in the default or the extended
// language, and checks that it is stored or refused as the case says.
void expect_range(const RangeCase& c, bool extended) {
  TestState t;
  t.s.extended = extended;
  Status status = equ_statement(t, "x", std::string(" ") + c.expression + "\n");
  if (c.accepted) {
    EXPECT_EQ(status, ST_DONE);
    EXPECT_EQ(t.out(), "");
    EXPECT_EQ(constant_value(t.s, "x"), c.value);
  } else {
    EXPECT_EQ(status, ST_FAIL);
    EXPECT_EQ(t.out(), value_error(c.expression));
    EXPECT_EQ(t.s.symbols.constants.count(), 0);
  }
}

class ConstantRange : public testing::TestWithParam<RangeCase> {};

TEST_P(ConstantRange, ChecksTheValue) { expect_range(GetParam(), false); }

INSTANTIATE_TEST_SUITE_P(Values, ConstantRange,
                         testing::Values(RangeCase{"32767", true, 32767},
                                         RangeCase{"-32768", true, -32768},
                                         RangeCase{"$7FFF", true, 32767},
                                         RangeCase{"2*8/4", true, 4},
                                         RangeCase{"32768", false, 0},
                                         RangeCase{"-32769", false, 0},
                                         RangeCase{"$10000", false, 0},
                                         RangeCase{"later", false, 0},
                                         RangeCase{"x", false, 0},
                                         RangeCase{"#5", false, 0}));

// With the extended language a constant holds any 32-bit value; it must still
// evaluate.
class ExtendedConstantRange : public testing::TestWithParam<RangeCase> {};

TEST_P(ExtendedConstantRange, TakesAnyValueThatEvaluates) { expect_range(GetParam(), true); }

INSTANTIATE_TEST_SUITE_P(
    Values, ExtendedConstantRange,
    testing::Values(RangeCase{"32767", true, 32767}, RangeCase{"-32768", true, -32768},
                    RangeCase{"32768", true, 32768}, RangeCase{"$8000", true, 0x8000},
                    RangeCase{"-32769", true, -32769},
                    RangeCase{"$B3FF0020", true, static_cast<int32_t>(0xB3FF0020u)},
                    RangeCase{"$FFFFFFFF", true, -1}, RangeCase{"$7FFFFFFF+1", true, INT32_MIN},
                    RangeCase{"later", false, 0}, RangeCase{"x", false, 0},
                    RangeCase{"#5", false, 0}, RangeCase{"1+", false, 0}));

// A label named alone is stored with its address whatever its distance from
// here; the default language refuses one beyond a branch's reach.
TEST(Constants, ExtendedLabelOfAnyDistance) {
  for (bool extended : {false, true}) {
    SCOPED_TRACE(extended);
    TestState t;
    t.s.extended = extended;
    append_symbol(t.s.symbols.labels, "start", static_cast<int32_t>(0x80000400u));
    Status status = equ_statement(t, "BASE", " start\n");
    if (extended) {
      EXPECT_EQ(status, ST_DONE);
      EXPECT_EQ(constant_value(t.s, "BASE"), static_cast<int32_t>(0x80000400u));
    } else {
      EXPECT_EQ(status, ST_FAIL);
      EXPECT_EQ(t.out(), value_error("start"));
    }
  }
}

// The extended language's constant table has no fixed size.
TEST(Constants, ExtendedTableGrows) {
  TestState t;
  t.s.extended = true;
  for (int i = 0; i < 10000; ++i) {
    ASSERT_EQ(equ_statement(t, numbered("k", i), numbered(" ", i * 16) + "\n"), ST_DONE) << i;
  }
  EXPECT_EQ(constant_value(t.s, "k0"), 0);
  EXPECT_EQ(constant_value(t.s, "k200"), 3200);
  EXPECT_EQ(constant_value(t.s, "k9999"), 159984);
  EXPECT_EQ(equ_statement(t, "k5000", " 1\n"), ST_FAIL);
  EXPECT_EQ(t.out(), "\ntest.asm: Error in line 1 : Symbol >k5000< defined more than once!");
  EXPECT_EQ(t.s.symbols.constants.count(), 10000);
}

TEST(Constants, QuotedExpression) {
  TestState t;
  ASSERT_EQ(equ_statement(t, "x", " \"12\"\n"), ST_DONE);
  EXPECT_EQ(constant_value(t.s, "x"), 12);
}

// A bare label name is tested as the distance from the instruction that
// would follow, but the constant keeps the label's full value.
TEST(Constants, LabelIsTestedAsADistance) {
  TestState t;
  int32_t far = static_cast<int32_t>(0x80000100);
  append_symbol(t.s.symbols.labels, "lbl", far);
  t.s.out.location = static_cast<int32_t>(0x80000000);
  ASSERT_EQ(equ_statement(t, "x", " lbl\n"), ST_DONE);
  EXPECT_EQ(constant_value(t.s, "x"), far);

  EXPECT_EQ(equ_statement(t, "y", " lbl+0\n"), ST_FAIL);
  EXPECT_EQ(t.out(), value_error("lbl+0"));
  EXPECT_FALSE(is_constant(t.s, "y"));
}

TEST(Constants, ExpressionUsesEarlierSymbols) {
  TestState t;
  ASSERT_EQ(equ_statement(t, "a", " 3\n"), ST_DONE);
  ASSERT_EQ(equ_statement(t, "b", " a*a+1\n"), ST_DONE);
  EXPECT_EQ(constant_value(t.s, "b"), 10);
  // A number may be a name, and then stands for its constant.
  ASSERT_EQ(equ_statement(t, "5", " 7\n"), ST_DONE);
  ASSERT_EQ(equ_statement(t, "c", " 5\n"), ST_DONE);
  EXPECT_EQ(constant_value(t.s, "c"), 7);
}

TEST(Constants, NameTaken) {
  TestState t;
  append_symbol(t.s.symbols.labels, "loop", 0);
  EXPECT_EQ(equ_statement(t, "loop", " 1\n"), ST_FAIL);
  EXPECT_EQ(t.out(), "\ntest.asm: Error in line 1 : Symbol >loop< defined more than once!");

  ASSERT_EQ(equ_statement(t, "x", " 1\n"), ST_DONE);
  EXPECT_EQ(equ_statement(t, "x", " 2\n"), ST_FAIL);
  EXPECT_EQ(t.out(), DUPLICATE_X);
  EXPECT_EQ(constant_value(t.s, "x"), 1);
  // The range is tested before the name.
  EXPECT_EQ(equ_statement(t, "x", " 99999\n"), ST_FAIL);
  EXPECT_EQ(t.out(), value_error("99999"));
  EXPECT_EQ(t.s.symbols.constants.count(), 1);
}

TEST(Constants, TableHoldsTwoHundred) {
  TestState t;
  for (int i = 0; i < SYMBOL_CAPACITY; ++i) {
    ASSERT_EQ(equ_statement(t, numbered("k", i), numbered(" ", i) + "\n"), ST_DONE) << i;
  }
  EXPECT_EQ(constant_value(t.s, "k199"), 199);
  EXPECT_EQ(equ_statement(t, "x", " 1\n"), ST_FAIL);
  EXPECT_EQ(t.out(), "\ntest.asm: Error in line 1 : Unable to create constant entry!");
  // Full, but a taken name and a bad value still get their own diagnostics.
  EXPECT_EQ(equ_statement(t, "k3", " 1\n"), ST_FAIL);
  EXPECT_EQ(t.out(), "\ntest.asm: Error in line 1 : Symbol >k3< defined more than once!");
  EXPECT_EQ(equ_statement(t, "k3", " 1/0\n"), ST_FAIL);
  EXPECT_EQ(t.out(), "\ntest.asm: Division by zero in line 1!" + value_error("1/0"));
  EXPECT_EQ(t.s.symbols.constants.count(), 200);
}

// The expression is evaluated twice, so what its evaluation prints appears
// twice.
TEST(Constants, DiagnosticsOfTheExpressionPrintTwice) {
  TestState t;
  t.s.symbols.div_zero_seen = true;
  ASSERT_EQ(equ_statement(t, "x", " 1+2\n"), ST_DONE);
  const std::string sticky = "\ntest.asm: Divison by zero error BEFORE line 1! ;)";
  EXPECT_EQ(t.out(), sticky + sticky + sticky + sticky);
  EXPECT_EQ(constant_value(t.s, "x"), 0);
}

TEST(Constants, MissingExpressionFailsSilently) {
  for (const char* rest : {"\nnext", "", " ; comment\n", " ; comment"}) {
    TestState t;
    EXPECT_EQ(equ_statement(t, "x", rest), ST_FAIL) << rest;
    EXPECT_EQ(t.out(), "") << rest;
    EXPECT_EQ(t.s.symbols.constants.count(), 0);
  }
}

TEST(Constants, ScannerFailurePrintsOnlyItsOwnDiagnostic) {
  TestState t;
  EXPECT_EQ(equ_statement(t, "x", " \"12\nnext"), ST_FAIL);
  EXPECT_EQ(t.out(), "\ntest.asm: Newline in constant in line 1!");
  EXPECT_EQ(equ_statement(t, "x", std::string(" ") + std::string(300, '1') + "\n"), ST_FAIL);
  EXPECT_EQ(t.out(), "\ntest.asm: Error in line 1 : Token too long!");
  EXPECT_EQ(t.s.symbols.constants.count(), 0);
}

// A name outside the name characters is stored although no expression can
// refer to it.
TEST(Constants, NameOutsideTheNameCharacters) {
  TestState t;
  ASSERT_EQ(equ_statement(t, ".size", " 4\n"), ST_DONE);
  EXPECT_TRUE(is_constant(t.s, ".size"));
  EXPECT_EQ(equ_statement(t, "x", " .size\n"), ST_FAIL);
  EXPECT_EQ(t.out(), value_error(".size"));
}

TEST(Constants, AddConstantCountsTheRowAfterEvaluating) {
  TestState t;
  EXPECT_EQ(add_constant(t.s, "self", "self"), ST_DONE);
  EXPECT_EQ(constant_value(t.s, "self"), 0);
  EXPECT_EQ(add_constant(t.s, "self", "1"), ST_DUPLICATE);
  append_symbol(t.s.symbols.labels, "lbl", 0);
  EXPECT_EQ(add_constant(t.s, "lbl", "1"), ST_DUPLICATE);
  EXPECT_EQ(t.s.symbols.constants.count(), 1);
}

}  // namespace
