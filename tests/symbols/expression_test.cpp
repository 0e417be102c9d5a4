#include "symbols/expression.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "support/model.h"
#include "support/test_support.h"
#include "symbols/symbol_table.h"

namespace {

const std::string PAREN_ERROR = "\ntest.asm: Parathensis Error in line 1!";
const std::string DIV_ERROR = "\ntest.asm: Division by zero in line 1!";
const std::string STICKY = "\ntest.asm: Divison by zero error BEFORE line 1! ;)";

// What one evaluation gave: its value, whether it failed, and what it printed.
struct Outcome {
  int32_t value;
  bool failed;
  std::string printed;
};

Outcome evaluate(TestState& t, const std::string& text) {
  t.s.console.clear_captured();
  const std::optional<int32_t> value = evaluate_expression(t.s, text.c_str());
  return {value.value_or(0), !value.has_value(), t.out()};
}

// `before`, then `piece` repeated `times` times.
std::string repeat(const std::string& piece, int times, const std::string& before = "") {
  std::string result = before;
  for (int i = 0; i < times; ++i) result += piece;
  return result;
}

// A text without symbols: what the check says of it, and what the whole
// evaluation gives.
struct ExprCase {
  const char* name;
  std::string text;
  ExprStatus check;
  bool failed;
  int32_t value;
  std::string printed;
};

ExprCase ok(const char* name, std::string text, int32_t value) {
  return {name, std::move(text), EX_OK, false, value, ""};
}

// Fails the check, silently unless the parentheses do not balance.
ExprCase rejected(const char* name, std::string text, ExprStatus check) {
  return {name, std::move(text), check, true, 0, check == EX_PAREN ? PAREN_ERROR : ""};
}

// Passes the check but divides by zero.
ExprCase div_zero(const char* name, std::string text, std::string printed) {
  return {name, std::move(text), EX_OK, true, 0, std::move(printed)};
}

class Expression : public testing::TestWithParam<ExprCase> {};

TEST_P(Expression, ChecksAndEvaluates) {
  const ExprCase& c = GetParam();
  EXPECT_EQ(check_expression(c.text.c_str(), static_cast<int>(c.text.size())), c.check);
  TestState t;
  Outcome outcome = evaluate(t, c.text);
  EXPECT_EQ(outcome.failed, c.failed);
  EXPECT_EQ(outcome.value, c.value);
  EXPECT_EQ(outcome.printed, c.printed);
}

INSTANTIATE_TEST_SUITE_P(
    Grouping, Expression,
    testing::Values(ok("MinusGroupsRight", "10-2-3", 11), ok("DivideGroupsRight", "64/4/2", 32),
                    ok("LeadingMinusTakesTheRest", "-5-3", -2),
                    ok("DivideLooserThanMultiply", "8/2*2", 2),
                    ok("MultiplyThenDivide", "2*8/4", 4), ok("PlusLooserThanMinus", "1-2+3", 2),
                    ok("MultiplyTighterThanPlus", "2+3*4", 14), ok("OrLoosest", "1|2&3", 3),
                    ok("AndBeforeOr", "6&3|8", 10),
                    div_zero("InnerQuotientIsZero", "12/2/3", DIV_ERROR)),
    [](const testing::TestParamInfo<ExprCase>& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Signs, Expression,
    testing::Values(ok("MinusOfMinus", "-(-1)", 1), ok("NegatedFactor", "(-3)*2", -6),
                    rejected("MinusAfterOperator", "2*-3", EX_BAD_SEQUENCE),
                    ok("LoneMinus", "-1", -1)),
    [](const testing::TestParamInfo<ExprCase>& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Parentheses, Expression,
    testing::Values(ok("Doubled", "((5))", 5), rejected("EmptyPair", "()", EX_BAD_SEQUENCE),
                    rejected("Unclosed", "(1+2", EX_PAREN),
                    rejected("Unopened", "1+2)", EX_PAREN),
                    rejected("TwoOpeningAlone", "((", EX_BAD_SEQUENCE),
                    rejected("Empty", "", EX_EMPTY),
                    // Operators at a negative depth never split; every
                    // non-digit of the literal counts -1.
                    ok("ClosedBeforeOpened", "1)*(2", 8892),
                    ok("ClosedBeforeOpenedHex", "$1)*(2", 61170),
                    ok("PairsInsideNotEnclosing", "(1+2)*(3+4)", 21),
                    ok("DeepNestingOf255", repeat("(", 127) + "1" + repeat(")", 127), 1),
                    rejected("DeepNestingUnbalanced", repeat("(", 128) + "1" + repeat(")", 126),
                             EX_PAREN),
                    rejected("OnlyParentheses", repeat("(", 127) + repeat(")", 128),
                             EX_BAD_SEQUENCE),
                    rejected("EmptyPairsInARow", repeat("()", 127), EX_BAD_SEQUENCE),
                    ok("NestedMinuses", repeat("(-", 63) + "1" + repeat(")", 63), -1),
                    ok("LongRightChain", repeat("-1", 127, "1"), 0)),
    [](const testing::TestParamInfo<ExprCase>& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Numbers, Expression,
    testing::Values(ok("Binary", "%1010", 10), rejected("BinaryBadDigit", "%12", EX_BAD_DIGIT),
                    rejected("BinaryNoDigit", "%2", EX_BAD_SEQUENCE),
                    rejected("DecimalLetter", "5a", EX_BAD_DIGIT),
                    rejected("HexBadChar", "$1g", EX_BAD_CHAR), ok("HexAllOnes", "$FFFFFFFF", -1),
                    ok("HexLowerCase", "$ff", 255),
                    ok("HexLeadingDigitShiftedOut", "$123456789", 591751049),
                    ok("DecimalWraps", "4294967297", 1),
                    ok("DecimalSignBit", "2147483648", INT32_MIN),
                    ok("ProductWraps", "65536*65536", 0), ok("SumWraps", "$7FFFFFFF+1", INT32_MIN),
                    ok("BinaryOf33Digits", repeat("0", 30, "%11") + "1", INT32_MIN + 1),
                    ok("LetterStartsDecimal", "c", 12), ok("LettersCountInDecimal", "a5", 105),
                    ok("UndefinedLetter", "b", 11),
                    rejected("UndefinedName", "start", EX_BAD_CHAR),
                    rejected("UndefinedHexLetters", "abc", EX_BAD_DIGIT),
                    rejected("HexAfterDigit", "1$2", EX_BAD_SEQUENCE),
                    rejected("ParenthesisAfterDigit", "2(3)", EX_BAD_SEQUENCE),
                    rejected("DigitAfterParenthesis", "(2)3", EX_BAD_SEQUENCE),
                    rejected("LoneDollar", "$", EX_BAD_SEQUENCE),
                    rejected("DotInName", "lbl.x", EX_BAD_CHAR)),
    [](const testing::TestParamInfo<ExprCase>& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Division, Expression,
    testing::Values(ok("TruncatesPositive", "7/2", 3), ok("TruncatesNegativeDividend", "(0-7)/2", -3),
                    ok("TruncatesNegativeDivisor", "100/(0-7)", -14),
                    ok("MinimumByMinusOneWraps", "(0-2147483648)/(0-1)", INT32_MIN),
                    div_zero("ByZero", "1/0", DIV_ERROR),
                    div_zero("ByZeroOnTheRight", "1+4/0", DIV_ERROR),
                    // The operand 1 is evaluated after the division has set
                    // the flag.
                    div_zero("ByZeroThenOperand", "4/0+1", STICKY + DIV_ERROR),
                    // A product evaluates its right operand first.
                    div_zero("ByZeroInLeftFactor", "(1/0)*2", DIV_ERROR),
                    div_zero("ByZeroInRightFactor", "2*(1/0)", STICKY + DIV_ERROR),
                    // The dividend is not evaluated once the divisor is zero.
                    div_zero("ZeroDivisorSkipsDividend", "(1/0)/0", DIV_ERROR)),
    [](const testing::TestParamInfo<ExprCase>& info) { return info.param.name; });

// Every operator and prefix at the start and at the end of a text.
TEST(ExpressionEdges, OperatorsAtTheEdges) {
  for (std::string op : {"|", "&", "+", "*", "/", ")"}) {
    EXPECT_EQ(check_expression((op + "1").c_str(), 2), EX_BAD_SEQUENCE) << op << "1";
  }
  for (std::string op : {"|", "&", "+", "-", "*", "/", "%", "$", "("}) {
    std::string alone = op;
    EXPECT_EQ(check_expression(alone.c_str(), 1), EX_BAD_SEQUENCE) << alone;
    std::string text = "(1)" + op;
    EXPECT_EQ(check_expression(text.c_str(), 4), EX_BAD_SEQUENCE) << text;
    TestState t;
    Outcome outcome = evaluate(t, text);
    EXPECT_TRUE(outcome.failed) << text;
    EXPECT_EQ(outcome.printed, "") << text;
  }
  EXPECT_EQ(check_expression("-", 1), EX_BAD_SEQUENCE);
  for (std::string op : {"|", "&", "+", "-", "*", "/"}) {
    for (std::string next : {"|", "&", "+", "-", "*", "/", ")"}) {
      std::string text = "(1" + op + next + "2)";
      EXPECT_EQ(check_expression(text.c_str(), 6), EX_BAD_SEQUENCE) << text;
    }
  }
}

// Defines constants and labels for the symbol cases.
void constant(TestState& t, const std::string& name, int32_t value) {
  append_symbol(t.s.symbols.constants, name, value);
}
void label(TestState& t, const std::string& name, int32_t value) {
  append_symbol(t.s.symbols.labels, name, value);
}

std::string substituted(TestState& t, const std::string& text) {
  std::string out = "old contents";
  EXPECT_EQ(substitute_symbols(t.s, text.c_str(), out), ST_OK);
  return out;
}

TEST(Substitution, ReplacesNamesByEightHexDigits) {
  TestState t;
  label(t, "loop", static_cast<int32_t>(0x80000400));
  constant(t, "m", -4);
  constant(t, "lbl", 1);
  constant(t, "x", 2);
  constant(t, "ff", 0x1F);
  EXPECT_EQ(substituted(t, "loop+4"), "$80000400+4");
  EXPECT_EQ(substituted(t, "m"), "$FFFFFFFC");
  EXPECT_EQ(substituted(t, "lbl.x"), "$00000001.$00000002");
  EXPECT_EQ(substituted(t, "4lbl"), "4lbl");
  EXPECT_EQ(substituted(t, "$ff"), "$$0000001F");
  EXPECT_EQ(substituted(t, "Loop-loop2"), "Loop-loop2");
  EXPECT_EQ(substituted(t, ""), "");
  EXPECT_EQ(t.out(), "");
}

TEST(Substitution, SymbolsInEvaluation) {
  TestState t;
  label(t, "loop", static_cast<int32_t>(0x80000400));
  constant(t, "c", 3);
  constant(t, "5", 7);
  constant(t, "ff", 1);
  constant(t, "neg", -4);

  struct Case {
    const char* text;
    bool failed;
    int32_t value;
  };
  const Case cases[] = {
      {"loop+4", false, -2147482620},
      {"c", false, 3},
      {"(c)", false, 3},
      {"c*c", false, 9},
      // A number is looked up as a name first.
      {"5", false, 7},
      {"5+1", false, 8},
      {"15", false, 15},
      {"$5", true, 0},
      {"$ff", true, 0},
      {"$fF", false, 255},
      {"neg", false, -4},
      {"neg*neg", false, 16},
      {"Loop", true, 0},
      {"loop2", true, 0},
  };
  for (const Case& c : cases) {
    Outcome outcome = evaluate(t, c.text);
    EXPECT_EQ(outcome.failed, c.failed) << c.text;
    EXPECT_EQ(outcome.value, c.value) << c.text;
    EXPECT_EQ(outcome.printed, "") << c.text;
  }
}

TEST(Substitution, NameRunLimit) {
  TestState t;
  std::string name255(255, 'q');
  constant(t, name255, 42);
  EXPECT_EQ(evaluate(t, name255).value, 42);
  EXPECT_EQ(evaluate(t, repeat(name255, 1, "(") + ")+1").value, 43);
  // An undefined run of 255 characters is kept and judged by the check.
  Outcome undefined = evaluate(t, std::string(255, 'z'));
  EXPECT_TRUE(undefined.failed);
  EXPECT_EQ(undefined.printed, "");

  t.s.scan.line_number = 12;
  for (const std::string& text : {std::string(256, 'q'), repeat("7", 300, "1+")}) {
    Outcome outcome = evaluate(t, text);
    EXPECT_TRUE(outcome.failed);
    EXPECT_EQ(outcome.value, 0);
    EXPECT_EQ(outcome.printed, "\ntest.asm: Syntax Error in line 12!");
  }
}

// Every replaced name takes nine characters, so a token of 255 can grow far
// beyond 255; it still evaluates.
TEST(Substitution, LongSubstitutedTextEvaluates) {
  TestState t;
  constant(t, "a", 1);
  label(t, "b", 2);
  std::string text = repeat("+a", 127, "a");
  ASSERT_EQ(text.size(), 255u);
  EXPECT_EQ(substituted(t, text).size(), 128u * 9 + 127);
  Outcome outcome = evaluate(t, text);
  EXPECT_FALSE(outcome.failed);
  EXPECT_EQ(outcome.value, 128);
  EXPECT_EQ(outcome.printed, "");

  std::string chain = repeat("-b", 127, "a");
  // a-(b-(b-...-b)): the 127 b's on the right give 2.
  EXPECT_EQ(evaluate(t, chain).value, -1);
  std::string nested = repeat("(a*", 63) + "b" + repeat(")", 63);
  ASSERT_LE(nested.size(), 255u);
  EXPECT_EQ(evaluate(t, nested).value, 2);
}

// After one division by zero, every operand step of every later evaluation
// prints the sticky diagnostic and yields 0; the whole expression and
// parentheses around it are not operand steps.
TEST(StickyDivision, AffectsEveryLaterOperandStep) {
  TestState t;
  constant(t, "k", 9);
  EXPECT_FALSE(t.s.symbols.div_zero_seen);
  Outcome first = evaluate(t, "1/0");
  EXPECT_TRUE(first.failed);
  EXPECT_EQ(first.printed, DIV_ERROR);
  EXPECT_TRUE(t.s.symbols.div_zero_seen);

  t.s.scan.line_number = 30;
  const std::string sticky = "\ntest.asm: Divison by zero error BEFORE line 30! ;)";
  struct Case {
    const char* text;
    bool failed;
    int32_t value;
    std::string printed;
  };
  const Case cases[] = {
      {"5", false, 5, ""},
      {"(5)", false, 5, ""},
      {"k", false, 9, ""},
      {"((k))", false, 9, ""},
      {"1+2", false, 0, sticky + sticky},
      {"-5", false, 0, sticky + sticky},
      {"2*((3))", false, 0, sticky + sticky},
      {"8/2", true, 0, sticky + "\ntest.asm: Division by zero in line 30!"},
      {"(1+2)", false, 0, sticky + sticky},
  };
  for (const Case& c : cases) {
    Outcome outcome = evaluate(t, c.text);
    EXPECT_EQ(outcome.failed, c.failed) << c.text;
    EXPECT_EQ(outcome.value, c.value) << c.text;
    EXPECT_EQ(outcome.printed, c.printed) << c.text;
  }
  EXPECT_TRUE(t.s.symbols.div_zero_seen);
}

// Each operator by each route: two numbers (the first case), parentheses
// (the general case on the tokens as written), and texts that only the
// check accepts, evaluated from their substituted text: a decimal run that
// begins with a letter, where "A" is worth 10, and more tokens than a text
// as written may have. The quiet evaluation gives the same value where the
// text reads as written and declines the rest.
TEST(ExpressionRoutes, EveryOperatorByEveryRoute) {
  struct Case {
    char op;
    int32_t value;  // of 10 op 4
  };
  const Case cases[] = {{'|', 14}, {'&', 0}, {'+', 14}, {'-', 6}, {'/', 2}, {'*', 40}};
  for (const Case& c : cases) {
    const std::string op(1, c.op);
    const std::string texts[] = {"10" + op + "4", "(10)" + op + "(4)", "A" + op + "4",
                                 "(A)" + op + "4", repeat("0|", 200) + "10" + op + "4"};
    for (const std::string& text : texts) {
      TestState t;
      const Outcome outcome = evaluate(t, text);
      EXPECT_FALSE(outcome.failed) << text;
      EXPECT_EQ(outcome.value, c.value) << text;
      EXPECT_EQ(outcome.printed, "") << text;
      const bool as_written = text.find('A') == std::string::npos && text.size() < 256;
      int32_t quiet = 0;
      EXPECT_EQ(try_evaluate(t.s, text.c_str(), text.size(), quiet), as_written) << text;
      if (as_written) {
        EXPECT_EQ(quiet, c.value) << text;
      }
    }
  }
}

// A division by zero fails the evaluation by every route; the quiet
// evaluation declines it without a message and leaves the flag clear.
TEST(ExpressionRoutes, DivisionByZeroByEveryRoute) {
  const std::string texts[] = {"1/0", "(1)/(0)", "A/0", repeat("0|", 200) + "1/0"};
  for (const std::string& text : texts) {
    TestState quiet_state;
    int32_t quiet = 0;
    EXPECT_FALSE(try_evaluate(quiet_state.s, text.c_str(), text.size(), quiet)) << text;
    EXPECT_EQ(quiet_state.out(), "") << text;
    EXPECT_FALSE(quiet_state.s.symbols.div_zero_seen) << text;

    TestState t;
    const Outcome outcome = evaluate(t, text);
    EXPECT_TRUE(outcome.failed) << text;
    EXPECT_EQ(outcome.printed, DIV_ERROR) << text;
    EXPECT_TRUE(t.s.symbols.div_zero_seen) << text;
  }
}

// A ")" before its "(" passes the check; the ranges then split only at
// operators outside every parenthesis counted from the left, and a range
// without one is read digit by digit, a parenthesis or an operator adding -1.
TEST(ExpressionRoutes, CloseBeforeOpen) {
  TestState t;
  // "1)+(2" + "3": 1, 9, 89, 889, 8892 for the left side.
  EXPECT_EQ(evaluate(t, "1)+(2+3").value, 8895);
  EXPECT_EQ(evaluate(t, "1)+(2").value, 8892);
  int32_t quiet = 0;
  EXPECT_FALSE(try_evaluate(t.s, "1)+(2", 5, quiet));
}


// True when a run of name characters begins with a letter A-F: a decimal
// number to the check, no number to the tokens as written.
bool letter_starts_a_run(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const bool letter = std::isxdigit(static_cast<unsigned char>(text[i])) &&
                        !std::isdigit(static_cast<unsigned char>(text[i]));
    const bool starts = i == 0 || (!model::is_name_char(text[i - 1]) && text[i - 1] != '$');
    if (letter && starts) return true;
  }
  return false;
}

// True when a ")" stands before its "(".
bool closes_first(const std::string& text) {
  int depth = 0;
  for (const char c : text) {
    depth += c == '(' ? 1 : c == ')' ? -1 : 0;
    if (depth < 0) return true;
  }
  return false;
}

// The follow rules by both routes: every text of up to four characters over
// characters of each class (a name of a symbol, k, and one of none, g,
// among them), alone and in parentheses. The check says of each what the literal rules say, the
// evaluation gives the model's answer, and the tokens as written accept a
// text exactly when the evaluation does, with its value, but for a run that
// begins with a letter and a ")" before its "(", which only the check lets
// pass.
TEST(ExpressionRoutes, FollowRulesAgreeOnEveryShortText) {
  const std::string alphabet = "()-+*%$015Akg ";
  TestState t;
  append_symbol(t.s.symbols.labels, "k", 9);
  append_symbol(t.s.symbols.constants, "5", 7);
  std::vector<std::string> texts = {""};
  for (size_t first = 0, length = 1; length <= 4; ++length) {
    const size_t last = texts.size();
    for (size_t k = first; k < last; ++k) {
      for (const char c : alphabet) texts.push_back(texts[k] + c);
    }
    first = last;
  }
  for (size_t k = 0, short_texts = texts.size(); k < short_texts; ++k) {
    texts.push_back("(" + texts[k] + ")");
  }
  for (const std::string& text : texts) {
    EXPECT_EQ(check_expression(text.c_str(), static_cast<int>(text.size())), model::check(text))
        << text;
    t.s.symbols.div_zero_seen = false;
    const model::Evaluation want = model::evaluate(t.s, false, text);
    int32_t quiet = 0;
    const bool as_written = evaluate_as_written(t.s, text.c_str(), text.size(), quiet);
    const Outcome outcome = evaluate(t, text);
    EXPECT_EQ(outcome.failed, !want.ok) << text;
    EXPECT_EQ(outcome.value, want.ok ? want.value : 0) << text;
    EXPECT_EQ(outcome.printed, want.printed) << text;
    if (as_written) {
      EXPECT_TRUE(want.ok) << text;
      EXPECT_EQ(quiet, want.value) << text;
    } else if (!letter_starts_a_run(text) && !closes_first(text)) {
      EXPECT_FALSE(want.ok) << text;
    }
  }
}

// A failed evaluation leaves nothing behind for the next one, which starts
// clean.
TEST(ExpressionState, AFailureDoesNotCarryOver) {
  TestState t;
  EXPECT_TRUE(evaluate(t, "start").failed);
  EXPECT_FALSE(evaluate(t, "1").failed);
  EXPECT_EQ(evaluate(t, "1").value, 1);
  EXPECT_FALSE(t.s.symbols.div_zero_seen);
}

}  // namespace

namespace {

// What the model of the language, which takes no shortcut, gives.
Outcome evaluate_by_steps(TestState& t, const std::string& text) {
  const model::Evaluation e = model::evaluate(t.s, t.s.symbols.div_zero_seen, text);
  t.s.symbols.div_zero_seen = e.div_zero_seen;
  return {e.ok ? e.value : 0, !e.ok, e.printed};
}

// Short texts of numbers and names, some of them shadowed by symbols, give
// what the three steps give, with the division flag clear and set.
TEST(ExpressionShortcuts, AgreeWithTheFullEvaluation) {
  const std::string texts[] = {"5",     "$5",   "15",  "$1F",  "1F",         "$1f",
                               "k",     "$k",   "ff",  "$ff",  "0",          "$0",
                               "c",     "abc",  "b",   "",     "$",          "4294967297",
                               "$123456789", "%101", "-5", "(5)", std::string(255, 'q'),
                               std::string(256, '9'), "$" + std::string(255, 'f')};
  for (bool flag : {false, true}) {
    TestState fast;
    TestState steps;
    for (TestState* t : {&fast, &steps}) {
      constant(*t, "5", 7);
      constant(*t, "ff", 1);
      label(*t, "k", 9);
      constant(*t, "1F", 3);
      t->s.symbols.div_zero_seen = flag;
    }
    for (const std::string& text : texts) {
      Outcome a = evaluate(fast, text);
      Outcome b = evaluate_by_steps(steps, text);
      EXPECT_EQ(a.value, b.value) << text;
      EXPECT_EQ(a.failed, b.failed) << text;
      EXPECT_EQ(a.printed, b.printed) << text;
    }
  }
}

}  // namespace
