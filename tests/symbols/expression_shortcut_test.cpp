// Operands that are one number or one name, with or without a minus in
// front, are evaluated without the three steps; the answers, the messages
// and the division flag must be those of the steps in every case, also when
// symbols shadow numbers and while the division flag is set.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/model.h"
#include "support/test_support.h"
#include "symbols/expression.h"
#include "symbols/symbol_table.h"

namespace {

struct Result {
  int32_t value;
  bool failed;
  bool div_zero_seen;
  std::string printed;
};

bool operator==(const Result& a, const Result& b) {
  return a.value == b.value && a.failed == b.failed && a.div_zero_seen == b.div_zero_seen &&
         a.printed == b.printed;
}

std::ostream& operator<<(std::ostream& os, const Result& r) {
  return os << r.value << (r.failed ? " failed" : " ok") << (r.div_zero_seen ? " flag" : "")
            << " " << testing::PrintToString(r.printed);
}

Result evaluated(TestState& t, const std::string& text) {
  t.s.console.clear_captured();
  const std::optional<int32_t> value = evaluate_expression(t.s, text.c_str());
  return {value.value_or(0), !value.has_value(), t.s.symbols.div_zero_seen, t.out()};
}

// Substitution, the check and the evaluation of the whole range of
// characters, as the model of the language does them for any text.
Result by_steps(TestState& t, const std::string& text) {
  const model::Evaluation e = model::evaluate(t.s, t.s.symbols.div_zero_seen, text);
  t.s.symbols.div_zero_seen = e.div_zero_seen;
  return {e.ok ? e.value : 0, !e.ok, e.div_zero_seen, e.printed};
}

void define(TestState& t) {
  append_symbol(t.s.symbols.constants, "5", 7);
  append_symbol(t.s.symbols.constants, "ff", 1);
  append_symbol(t.s.symbols.constants, "1F", 3);
  append_symbol(t.s.symbols.constants, "101", -2);
  append_symbol(t.s.symbols.labels, "k", 9);
  append_symbol(t.s.symbols.labels, "r5", 0x40);
  append_symbol(t.s.symbols.labels, "big", static_cast<int32_t>(0x80000000u));
}

void expect_agreement(const std::vector<std::string>& texts) {
  for (bool flag : {false, true}) {
    TestState fast;
    TestState steps;
    define(fast);
    define(steps);
    for (const std::string& text : texts) {
      fast.s.symbols.div_zero_seen = flag;
      steps.s.symbols.div_zero_seen = flag;
      EXPECT_EQ(evaluated(fast, text), by_steps(steps, text)) << testing::PrintToString(text);
    }
  }
}

TEST(ExpressionShortcut, NumbersAndNamesWithAndWithoutMinus) {
  std::vector<std::string> texts = {
      "5",   "-5",   "$5",  "-$5",  "%101", "-%101", "%102", "-%102", "%",    "-%",
      "$",   "-$",   "-",   "--5",  "-0",   "0",     "ff",   "-ff",   "$ff",  "-$ff",
      "%ff", "-%ff", "1F",  "-1F",  "$1F",  "-$1F",  "k",    "-k",    "$k",   "r5",
      "-r5", "big",  "-big", "101", "-101", "%101",  "12ab", "-12ab", "$g",   "-$g",
      "4294967297", "-4294967297", "$FFFFFFFF", "-$FFFFFFFF", "-2147483648", "2147483648",
      "-5+1", "-(5)", "(-5)", "-c", "", std::string(254, 'q').insert(0, "-"), std::string(255, '7'),
      std::string(254, '7').insert(0, "-"), std::string(254, 'f').insert(0, "$"),
      std::string(253, 'f').insert(0, "-$")};
  expect_agreement(texts);
}

TEST(ExpressionShortcut, GeneratedShortTexts) {
  const std::string alphabet = "-$%015fFkrx_";
  std::mt19937 random(20240614);
  std::vector<std::string> texts;
  for (int i = 0; i < 3000; ++i) {
    std::string text;
    const int length = 1 + static_cast<int>(random() % 6);
    for (int j = 0; j < length; ++j) text += alphabet[random() % alphabet.size()];
    texts.push_back(text);
  }
  expect_agreement(texts);
}

// Expressions with operators and parentheses: the evaluation on tokens
// must give what the ranges of characters give.
TEST(ExpressionShortcut, GeneratedExpressions) {
  const std::string pieces[] = {"1",  "0",  "5",  "$1F", "%101", "ff", "k", "big", "r5", "7",
                                "(",  ")",  "(",  ")",   "+",    "-",  "*", "/",   "|",  "&",
                                "-",  "/0", "$",  "%",   "12",   "4294967295", "#", ".", "A",
                                "ab", "g",  "_x", "$g",  "%2",   "1F", "101", " ", "$ff",
                                std::string(255, '9'), std::string(256, 'n')};
  std::mt19937 random(20240616);
  std::vector<std::string> texts = {"1)+(2", ")(", "(1))+((2", "((1)", "(1/0)+5", "5/(1-1)*2",
                                    "-(-5)", "((((1))))", "(1)+(2)*(3)", "1-2-3", "8/4/2",
                                    "-big/-1", "(-5)*(-3)|8&12"};
  for (int i = 0; i < 6000; ++i) {
    std::string text;
    const int length = 1 + static_cast<int>(random() % 9);
    for (int j = 0; j < length; ++j) text += pieces[random() % std::size(pieces)];
    texts.push_back(text);
  }
  expect_agreement(texts);
}

}  // namespace
