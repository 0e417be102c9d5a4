// The GNU front end's expressions: operators, ranks, arithmetic, symbols,
// %hi and %lo, and GNU's messages.
#include "gnu/expression.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gnu/gnu_eval.h"

namespace {

using gnu_test::eval_text;

struct ValueCase {
  const char* text;
  int64_t value;
  const char* warning;  // the one warning, or ""
};

// Each value here is what GNU as gives for `.word TEXT` (in 64 bits).
TEST(GnuExpression, ConstantsOperatorsAndRanks) {
  const ValueCase cases[] = {
      {"2 == 1 + 1", -1, ""},      {"1 < 2 == 1", 0, ""},        {"2 | 1 + 1", 4, ""},
      {"1 + 2 | 1", 4, ""},        {"1 | 2 ^ 3 & 4", 0, ""},     {"3 * 2 << 1", 12, ""},
      {"1 << 2 * 3", 12, ""},      {"1 || 0 && 0", 1, ""},       {"0 && 1 || 1", 1, ""},
      {"1 - 2 - 3", -4, ""},       {"100 / 10 / 5", 2, ""},      {"5 ! 2", -3, ""},
      {"1+2!3", -1, ""},           {"3 ! 2 * 2", -5, ""},        {"!1 - 1", -1, ""},
      {"- - 3", 3, ""},            {"-~0", 1, ""},               {"!!5", 1, ""},
      {"+3", 3, ""},               {"-(1+2)*3", -9, ""},         {"1 <> 1", 0, ""},
      {"1 != 2", -1, ""},          {"1 >= 1", -1, ""},           {"2 <= 1", 0, ""},
      {"1 > 0", -1, ""},           {"0 || 3", 1, ""},            {"1 && 2", 1, ""},
      {"-3 / 2", -1, ""},          {"3 / -2", -1, ""},           {"-3 % 2", -1, ""},
      {"3 % -2", 1, ""},           {"-1 >> 1", INT64_MAX, ""},   {"0x80000000 >> 31", 1, ""},
      {"5 / 0", 5, "division by zero"},
      {"7 % 0", 0, "division by zero"},
      {"1 << 64", 0, "shift count out of range (64 is not between 0 and 63)"},
      {"8 >> -1", 0, "shift count out of range (-1 is not between 0 and 63)"},
      {"1 +", 1, "missing operand; zero assumed"},
      {"0x+1", 1, ""},             {"'A+1", 66, ""},             {"'\\n1", 101, ""},
  };
  gnu_test::TableSymbols symbols;
  for (const ValueCase& c : cases) {
    const gnu::ExprResult r = eval_text(c.text, symbols);
    ASSERT_TRUE(r.ok) << c.text << ": " << r.error.text;
    EXPECT_EQ(r.value.number, c.value) << c.text;
    EXPECT_EQ(r.value.section, gnu::SECTION_ABSOLUTE) << c.text;
    EXPECT_EQ(r.warnings.empty() ? "" : r.warnings[0].text, c.warning) << c.text;
  }
}

struct ErrorCase {
  const char* text;
  const char* error;
  uint32_t column;
};

// GNU's words for each error; the column is where it lies.
TEST(GnuExpression, Errors) {
  const ErrorCase cases[] = {
      {"((1)", "found '\n', expected: ')'", 0},
      {"(1 2", "found '2', expected: ')'", 4},
      {"(1 \"ab\"", "found '\"', expected: ')'", 4},
      {"(1 \"", "found '\"', expected: ')'", 4},
      {"(1))", "junk at end of line, first unrecognized character is `)'", 4},
      {"* 3", "bad expression", 1},
      {")", "bad expression", 1},
      {"1 2", "junk at end of line, first unrecognized character is `2'", 3},
      {"08", "junk at end of line, first unrecognized character is `8'", 2},
      {"'AB", "junk at end of line, first unrecognized character is `B'", 3},
      {"1 + %hi(2)", "bad expression", 5},
      {"%foo(5)", "bad expression", 1},
      {"%hi(5", "missing ')'", 4},
      {"a * 2", "invalid operands (.text and *ABS* sections) for `*'", 3},
      {"a + b", "invalid operands (.text and .text sections) for `+'", 3},
      {"b & a", "invalid operands (.text and .text sections) for `&'", 3},
      {"undef * 2", "invalid operands (*UND* and *ABS* sections) for `*'", 7},
      {"a - c", "can't resolve .text - c", 3},
      {"c - a", "can't resolve .data - a", 3},
      {"~a", "invalid operand (.text section) for `~'", 1},
      {"2 * -a", "invalid operand (.text section) for `-'", 3},
      {"-a + b", "invalid operand (.text section) for `-'", 4},
      {"--a", "invalid operand (.text section) for `-'", 1},
  };
  gnu_test::TableSymbols symbols;
  symbols.table["a"] = {gnu::SymbolState::DEFINED, 1, 0x100};
  symbols.table["b"] = {gnu::SymbolState::DEFINED, 1, 0x104};
  symbols.table["c"] = {gnu::SymbolState::DEFINED, 2, 0x200};
  for (const ErrorCase& c : cases) {
    const gnu::ExprResult r = eval_text(c.text, symbols);
    ASSERT_FALSE(r.ok) << c.text;
    EXPECT_EQ(r.error.text, c.error) << c.text;
    EXPECT_EQ(r.error.column, c.column) << c.text;
  }
}

// An expression that fails inside parentheses still ends within its
// tokens, however many are left open.
TEST(GnuExpression, UnclosedParenthesesEndWithinTheTokens) {
  gnu_test::TableSymbols symbols;
  for (const std::string text : {"(1", "((1", "(((1 +", "((((", "(-(~(1"}) {
    const std::vector<gnu::Token> tokens = gnu_test::tokens_of(text);  // views into `text`
    const gnu::ExprResult r = gnu::evaluate(tokens.data(), tokens.size(), {symbols, 0, 0});
    EXPECT_FALSE(r.ok) << text;
    EXPECT_LE(r.next, tokens.size()) << text;
  }
}

// Operands nest up to MOST_NESTING deep, the innermost number counted:
// deeper is an error, never a stack run out.
TEST(GnuExpression, NestingHasALimit) {
  gnu_test::TableSymbols symbols;
  const std::string deepest(gnu::MOST_NESTING - 2, '(');
  const gnu::ExprResult fits = eval_text(deepest + "-1" + std::string(gnu::MOST_NESTING - 2, ')'), symbols);
  ASSERT_TRUE(fits.ok) << fits.error.text;
  EXPECT_EQ(fits.value.number, -1);
  for (const std::string& text : {std::string(gnu::MOST_NESTING, '(') + "1", std::string(gnu::MOST_NESTING, '-') + "1",
                                  std::string(200000, '(') + "1", std::string(200000, '~') + "1"}) {
    const gnu::ExprResult r = eval_text(text, symbols);
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.error.text, "expression nested too deeply");
  }
}

// GNU takes `-a` and `!a` of a label: the negated label moves by
// constants (a word of its own section holds it); `!` tests its offset.
TEST(GnuExpression, NegatedAndNotLabels) {
  gnu_test::TableSymbols symbols;
  symbols.table["a"] = {gnu::SymbolState::DEFINED, 1, 0x100};
  symbols.table["z"] = {gnu::SymbolState::DEFINED, 1, 0};
  struct Case {
    const char* text;
    int64_t value;
    int section;
    bool negated;
  };
  const Case cases[] = {
      {"-a", -0x100, 1, true},     {"-a+8", -0xf8, 1, true},  {"-a-4", -0x104, 1, true},
      {"1-a", -0xff, 1, true},     {"!a", 0, 0, false},       {"!z", 1, 0, false},
      {"!a+1", 1, 0, false},       {"3-!a", 3, 0, false},     {"-(a-a)", 0, 0, false},
  };
  for (const Case& c : cases) {
    const gnu::ExprResult r = eval_text(c.text, symbols);
    ASSERT_TRUE(r.ok) << c.text << ": " << r.error.text;
    EXPECT_EQ(r.value.number, c.value) << c.text;
    EXPECT_EQ(r.value.section, c.section) << c.text;
    EXPECT_EQ(r.value.negated, c.negated) << c.text;
  }
}

// A label with a constant on it, negated, is complex (no word holds it),
// however the constant comes; a distance between labels of two stretches
// of their section is late, and so is what is made from it.
TEST(GnuExpression, ComplexNegationsAndLateDistances) {
  gnu_test::TableSymbols symbols;
  symbols.table["a"] = {gnu::SymbolState::DEFINED, 1, 0x100, 0};
  symbols.table["b"] = {gnu::SymbolState::DEFINED, 1, 0x108, 0};
  symbols.table["c"] = {gnu::SymbolState::DEFINED, 1, 0x110, 1};
  symbols.table["k"] = {gnu::SymbolState::DEFINED, gnu::SECTION_ABSOLUTE, 4};
  struct Case {
    const char* text;
    bool complex;
    bool late;
  };
  const Case cases[] = {
      {"-(a+4)", true, false},  {"-(4+a)", true, false},   {"-(a-4)", true, false},
      {"8-(a+4)", true, false}, {"-(a+4)+8", true, false}, {"-(a+k)", true, false},
      {"-(a+4-4)", false, false}, {"-(a+0)", false, false}, {"(-a)+4", false, false},
      {"4-a", false, false},    {"-a", false, false},      {"b-a", false, false},
      {"c-a", false, true},     {"a-c", false, true},      {"(c-a)*2+1", false, true},
      {"c-a-(c-a)", false, true}, {"c-4-a", false, true},  {"k+1", false, false},
  };
  for (const Case& c : cases) {
    const gnu::ExprResult r = eval_text(c.text, symbols);
    ASSERT_TRUE(r.ok) << c.text << ": " << r.error.text;
    EXPECT_EQ(r.value.complex, c.complex) << c.text;
    EXPECT_EQ(r.value.late, c.late) << c.text;
  }
}

TEST(GnuExpression, LabelsSectionsAndLocation) {
  gnu_test::TableSymbols symbols;
  symbols.table["a"] = {gnu::SymbolState::DEFINED, 1, 0x100};
  symbols.table["b"] = {gnu::SymbolState::DEFINED, 1, 0x108};
  symbols.table["k"] = {gnu::SymbolState::DEFINED, gnu::SECTION_ABSOLUTE, 5};
  struct Case {
    const char* text;
    int64_t value;
    int section;
  };
  const Case cases[] = {
      {"b - a", 8, gnu::SECTION_ABSOLUTE}, {"b - a == 8", -1, gnu::SECTION_ABSOLUTE},
      {"a < b", -1, gnu::SECTION_ABSOLUTE}, {"a + 4", 0x104, 1},
      {"4 + a", 0x104, 1},                  {"a - 4 + k", 0x101, 1},
      {"k * 3", 15, gnu::SECTION_ABSOLUTE}, {". - a", 0x20, gnu::SECTION_ABSOLUTE},
      {".", 0x120, 1},                      {"undef + 8", 8, gnu::SECTION_UNDEFINED},
  };
  for (const Case& c : cases) {
    const gnu::ExprResult r = eval_text(c.text, symbols, 0x120, 1);
    ASSERT_TRUE(r.ok) << c.text << ": " << r.error.text;
    EXPECT_EQ(r.value.number, c.value) << c.text;
    EXPECT_EQ(r.value.section, c.section) << c.text;
    EXPECT_TRUE(r.value.known) << c.text;
  }
  EXPECT_EQ(eval_text("undef + 8", symbols).value.symbol, "undef");
}

// In a first pass a symbol not yet defined makes the value not known, with
// no error, whatever the operators around it.
TEST(GnuExpression, ForwardSymbolsInAFirstPass) {
  gnu_test::TableSymbols symbols;
  symbols.first_pass = true;
  symbols.table["a"] = {gnu::SymbolState::DEFINED, 1, 0x100};
  for (const char* text : {"later", "later + 4", "a - later", "later * a", "(later << 2) | 1", "%hi(later)"}) {
    const gnu::ExprResult r = eval_text(text, symbols);
    ASSERT_TRUE(r.ok) << text << ": " << r.error.text;
    EXPECT_FALSE(r.value.known) << text;
  }
  EXPECT_TRUE(eval_text("a - a", symbols).value.known);
}

// A symbol less itself is a constant at once, defined or not; any other
// difference not folded where it stands is marked unfolded.
TEST(GnuExpression, SymbolLessItselfAndUnfoldedDifferences) {
  gnu_test::TableSymbols symbols;
  symbols.first_pass = true;
  symbols.table["a"] = {gnu::SymbolState::DEFINED, 1, 0x100, 0};
  symbols.table["b"] = {gnu::SymbolState::DEFINED, 1, 0x108, 0};
  symbols.table["c"] = {gnu::SymbolState::DEFINED, 1, 0x110, 1};
  symbols.table["u"] = {gnu::SymbolState::UNDEFINED, gnu::SECTION_UNDEFINED, 0};
  struct Case {
    const char* text;
    bool known;
    int64_t value;  // when known
    bool unfolded;
  };
  const Case cases[] = {
      {"later-later", true, 0, false},     {"(later+4)-later", true, 4, false},
      {"later-(later-8)", true, 8, false}, {"later+4-later", true, 4, false},
      {"u-u+2", true, 2, false},           {"a-a", true, 0, false},
      {"(later-later)*3|1", true, 1, false}, {"b-a", true, 8, false},
      {"later-a", false, 0, true},         {"a-later", false, 0, true},
      {"(later-a)-later", false, 0, true}, {"c-a", true, 0x10, true},
      {"(c-a)+4", true, 0x14, true},       {"later+4", false, 0, false},
      {"(4+later)-later", true, 4, false},
      // A value made from a symbol by any other operator is that symbol no
      // more: less the symbol it is no constant.
      {"(later|u)-later", false, 0, true}, {"(later*2)-later", false, 0, true},
      {"(4-later)-later", false, 0, true}, {"(later-u)-later", false, 0, true},
      {"(-later)-(-later)", false, 0, true}, {"-later-~-~-later", false, 0, true},
  };
  for (const Case& c : cases) {
    const gnu::ExprResult r = eval_text(c.text, symbols);
    ASSERT_TRUE(r.ok) << c.text << ": " << r.error.text;
    EXPECT_EQ(r.value.known, c.known) << c.text;
    if (c.known) {
      EXPECT_EQ(r.value.number, c.value) << c.text;
      EXPECT_EQ(r.value.section, gnu::SECTION_ABSOLUTE) << c.text;
    }
    EXPECT_EQ(r.value.unfolded, c.unfolded) << c.text;
  }
  // An undefined symbol under an operator less itself is refused, not 0.
  for (const char* text : {"(~u)-(~u)", "(-u)-(-u)"}) EXPECT_FALSE(eval_text(text, symbols).ok) << text;
  // The constant a label carries wraps in 64 bits, as values do (the
  // sanitizer build holds it to that).
  const gnu::ExprResult wrapped = eval_text("(a-(-0x8000000000000000))-(-0x8000000000000000)", symbols);
  ASSERT_TRUE(wrapped.ok) << wrapped.error.text;
  EXPECT_EQ(wrapped.value.addend, 0);
}

// Outside an instruction "%" is a bad operand; GNU reads on after it, and
// the token there is junk unless an operator continues the expression.
TEST(GnuExpression, PercentOutsideAnInstruction) {
  gnu_test::TableSymbols symbols;
  struct Case {
    const char* text;
    const char* after;  // the message after "bad expression", or ""
  };
  const Case cases[] = {
      {"%hi(5)", "junk at end of line, first unrecognized character is `h'"},
      {"% 5", "junk at end of line, first unrecognized character is `5'"},
      {"1+%lo(5)", "junk at end of line, first unrecognized character is `l'"},
      {"% + 5", ""},
      {"%", ""},
  };
  for (const Case& c : cases) {
    const std::string text = c.text;  // the tokens point into it
    const std::vector<gnu::Token> tokens = gnu_test::tokens_of(text);
    gnu::ExprContext context{symbols};
    context.relocations = false;
    const gnu::ExprResult r = gnu::evaluate(tokens.data(), tokens.size(), context);
    ASSERT_FALSE(r.ok) << c.text;
    EXPECT_EQ(r.error.text, "bad expression") << c.text;
    const auto after = gnu::message_after_error(r, tokens.data(), tokens.size());
    EXPECT_EQ(after.value_or(""), c.after) << c.text;
  }
  // In an instruction's operand the same text is a relocation.
  EXPECT_TRUE(eval_text("%hi(5)", symbols).ok);
}

TEST(GnuExpression, HiAndLo) {
  gnu_test::TableSymbols symbols;
  symbols.table["a"] = {gnu::SymbolState::DEFINED, 1, 0x80001234};
  struct Case {
    const char* text;
    int64_t value;
    gnu::Reloc reloc;
  };
  const Case cases[] = {
      {"%hi(0x12348000)", 0x1235, gnu::Reloc::HI},   {"%lo(0x12348000)", 0x8000, gnu::Reloc::LO},
      {"%HI(0x12347fff)", 0x1234, gnu::Reloc::HI},   {"%Lo(0x18000)", 0x8000, gnu::Reloc::LO},
      {"%hi(-1)", 0, gnu::Reloc::HI},                {"%hi(0)+0x8000", 1, gnu::Reloc::HI},
      {"%hi(0)*2+0x18000", 2, gnu::Reloc::HI},       {"%hi 0x18000", 2, gnu::Reloc::HI},
      {"%hi(a)", 0x80001234, gnu::Reloc::HI},
  };
  for (const Case& c : cases) {
    const gnu::ExprResult r = eval_text(c.text, symbols);
    ASSERT_TRUE(r.ok) << c.text << ": " << r.error.text;
    EXPECT_EQ(r.value.number, c.value) << c.text;
    EXPECT_EQ(r.value.reloc, c.reloc) << c.text;
  }
  EXPECT_EQ(eval_text("%hi(a)", symbols).value.section, 1);
}

// An operand of one number or one name is its value at once, and one of a
// unary operator on one token or of two tokens joined by one operator is
// read without the nesting: into a result that held another value (an
// error, a warning, a symbol's section), the same as the whole evaluation
// gives.
TEST(GnuExpression, ShortOperandsIntoAKeptResultAreTheWholeEvaluation) {
  gnu_test::TableSymbols symbols;
  gnu::SymbolInfo label;
  label.state = gnu::SymbolState::DEFINED;
  label.section = 1;
  label.value = 8;
  symbols.table["a"] = label;
  for (const char* text : {"0x", "0x1234", "077", "123456789012345678901234567890", "-5", "a", "later", "$t0", ".",
                           "~a", "-a", "!a", "+a", "-later", "-$t0", "~'x'", "a+4", "4+a", "a-a", "a-4", "4-a",
                           "a*2", "1/0", "7%0", "1<<64", "1+0x", "0x+1", "later+1", "later-later", "a-later",
                           "$t0+1", "123456789012345678901234567890+1", ".-a", "1b+1", "3==3", "a<a", "1,2"}) {
    SCOPED_TRACE(text);
    const std::string source = text;  // the tokens view it
    const std::vector<gnu::Token> tokens = gnu_test::tokens_of(source);
    const gnu::ExprResult whole = gnu::evaluate(tokens.data(), tokens.size(), {symbols});
    gnu::ExprResult kept;
    for (const char* before : {"a", "1+", "(2"}) {
      const std::string first_source = before;
      const std::vector<gnu::Token> first = gnu_test::tokens_of(first_source);
      gnu::evaluate_into(first.data(), first.size(), {symbols}, kept);
      gnu::evaluate_into(tokens.data(), tokens.size(), {symbols}, kept);
      EXPECT_EQ(kept.ok, whole.ok);
      EXPECT_EQ(kept.next, whole.next);
      EXPECT_EQ(kept.error.text, whole.error.text);
      EXPECT_EQ(kept.warnings.size(), whole.warnings.size());
      EXPECT_EQ(kept.value.number, whole.value.number);
      EXPECT_EQ(kept.value.section, whole.value.section);
      EXPECT_EQ(kept.value.symbol, whole.value.symbol);
      EXPECT_EQ(kept.value.known, whole.value.known);
      EXPECT_EQ(kept.value.absent, whole.value.absent);
      EXPECT_EQ(kept.value.big, whole.value.big);
      EXPECT_EQ(kept.value.reloc, whole.value.reloc);
      EXPECT_EQ(kept.value.stretch, whole.value.stretch);
      EXPECT_EQ(kept.value.negated, whole.value.negated);
      EXPECT_EQ(kept.value.addend, whole.value.addend);
      EXPECT_EQ(kept.value.complex, whole.value.complex);
      EXPECT_EQ(kept.value.late, whole.value.late);
      EXPECT_EQ(kept.value.unfolded, whole.value.unfolded);
      EXPECT_EQ(kept.value.derived, whole.value.derived);
      EXPECT_EQ(kept.error.column, whole.error.column);
      EXPECT_EQ(kept.resumes, whole.resumes);
      for (size_t i = 0; i < kept.warnings.size() && i < whole.warnings.size(); ++i) {
        EXPECT_EQ(kept.warnings[i].text, whole.warnings[i].text);
        EXPECT_EQ(kept.warnings[i].column, whole.warnings[i].column);
      }
    }
  }
}

TEST(GnuExpression, AbsentAndTruncated) {
  gnu_test::TableSymbols symbols;
  EXPECT_TRUE(eval_text("0x", symbols).value.absent);
  EXPECT_TRUE(eval_text("", symbols).value.absent);
  EXPECT_FALSE(eval_text("0x+1", symbols).value.absent);
  struct Case {
    const char* text;
    const char* warning;
  };
  const Case cases[] = {
      {"0xffffffff", ""},
      {"0xffffffff80000000", ""},
      {"-2147483649", ""},
      {"4294967296", "value 0x100000000 truncated to 0x0"},
      {"0x123456789", "value 0x123456789 truncated to 0x23456789"},
      {"-16 >> 2", "value 0x3ffffffffffffffc truncated to 0xfffffffc"},
      {"18446744073709551616", "bignum truncated to 4 bytes"},
  };
  for (const Case& c : cases) {
    const gnu::ExprResult r = eval_text(c.text, symbols);
    ASSERT_TRUE(r.ok) << c.text;
    EXPECT_EQ(gnu::truncation_warning(r.value, 4).value_or(""), c.warning) << c.text;
  }
}

}  // namespace

namespace {

// GNU drops the blanks between the two characters of a two-character
// operator, and reads "!!" between operands as exclusive or.
TEST(GnuExpression, SplitOperatorsAndDoubleBang) {
  const std::pair<const char*, int64_t> cases[] = {
      {"1 < = 2", -1}, {"1 < < 2", 4}, {"1 | | 0", 1},  {"1 & & 1", 1},  {"1 = = 1", -1},
      {"6 ! ! 3", 5},  {"1 > > 1", 0}, {"1 <  > 2", -1}, {"57 ! !75", 114}, {"57 !!0", 57},
      {"57 ! (!0)", -1}, {"!!5", 1},
  };
  gnu_test::TableSymbols symbols;
  for (const auto& [text, value] : cases) {
    const gnu::ExprResult r = gnu_test::eval_text(text, symbols);
    ASSERT_TRUE(r.ok) << text << ": " << r.error.text;
    EXPECT_EQ(r.value.number, value) << text;
  }
}

}  // namespace
