// The procedures of text macros and conditional blocks: where a body ends,
// how a use's operand text splits into arguments and binds to parameters,
// what substitution makes, and the stack of conditional blocks.
#include "gnu/expansion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using gnu::BodyKind;

TEST(Expansion, BodyEndsAtItsOwnClosingLinePastNestedOnes) {
  // The nested .macro uses up the first .endm, so the body ends at the fourth line, which closes
  // it in spite of the label before the directive, its capitals and the comment after it.
  const std::string text = "a\n.macro in\n.endm\nlbl: .ENDM # done\nafter\n";
  const gnu::BodyEnd end = gnu::find_body_end(text, BodyKind::MACRO);
  ASSERT_TRUE(end.found);
  EXPECT_EQ(text.substr(0, end.body), "a\n.macro in\n.endm\n");
  EXPECT_EQ(text.substr(end.skip), "after\n");
  // .irp and .rept each take one .endr, which leaves the third to close the outer repetition. The
  // body stops where that last line starts, 7 characters from the end with its blank and newline.
  const std::string rep = " .irp x,1\n .endr\n .rept 2\n .endr\n .endr\n";
  EXPECT_EQ(gnu::find_body_end(rep, BodyKind::REPEAT).body, rep.size() - 7);
  // .endmx is no .endm, and a text without its closing line has no end.
  EXPECT_FALSE(gnu::find_body_end(".endmx\n.endr\n", BodyKind::MACRO).found);
}

TEST(Expansion, OperandTextIsScrubbedAndSplitAsGnuDoes) {
  struct Case {
    const char* raw;
    std::vector<std::string> pieces;
  };
  // Blanks around an operator vanish, while a blank between two operands splits like a comma.
  // Parentheses do not hold a comma back, so "(1, 2) (3 4)" breaks after the 1, yet the blank
  // inside "(3 4)" stays in its piece.
  const Case cases[] = {
      {"1 + 2", {"1+2"}},
      {"1 , 2", {"1", "2"}},
      {"\"a b\" c", {"\"a b\"", "c"}},
      {"(1, 2) (3 4)", {"(1", "2)(3 4)"}},
      {"1,,2", {"1", "", "2"}},
      {"  1   2 # comment", {"1", "2"}},
      {"\"a\"b c", {"\"a\"", "b", "c"}},
      {"a = 1 /* c */ b", {"a=1", "b"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    const std::string scrubbed = gnu::scrub_operands(c.raw);  // the pieces view it
    for (const gnu::Piece& p : gnu::split_pieces(scrubbed)) got.emplace_back(p.text);
    EXPECT_EQ(got, c.pieces) << c.raw;
  }
}

gnu::MacroDefinition define(const std::string& header) {
  gnu::MacroDefinition m;
  std::string message;
  EXPECT_TRUE(gnu::parse_macro_header(gnu::scrub_operands(header), m, message)) << message;
  return m;
}

TEST(Expansion, ArgumentsBindByPositionNameAndDefault) {
  const gnu::MacroDefinition m = define("m a, b=3 c:req, d:vararg");
  struct Case {
    const char* use;
    bool ok;
    std::vector<std::string> values;
    std::vector<std::string> messages;
  };
  // An empty argument takes the default, so "1,,5" gives b the value 3. The vararg keeps its
  // commas and blanks as scrubbing left them: "4, 5  6" arrives as "4,5 6". A keyword that names
  // no parameter is reported but binding still succeeds, so a message alone does not mean failure.
  const Case cases[] = {
      {"1,,5", true, {"1", "3", "5", ""}, {}},
      {"c=7, a=2", true, {"2", "3", "7", ""}, {}},
      {"1 2 3 4, 5  6", true, {"1", "2", "3", "4,5 6"}, {}},
      {"\"x y\" 2 3", true, {"x y", "2", "3", ""}, {}},
      {"1 2", false, {}, {"Missing value for required parameter `c' of macro `m'"}},
      {"c=1, 2", false, {}, {"can't mix positional and keyword arguments"}},
      {"e=1, c=1", true, {"", "3", "1", ""}, {"Parameter named `e' does not exist for macro `m'"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string_view> values;
    std::vector<std::string> messages;
    const std::string operands = gnu::scrub_operands(c.use);
    EXPECT_EQ(gnu::bind_arguments(m, operands, values, messages), c.ok) << c.use;
    if (c.ok) {
      EXPECT_EQ(std::vector<std::string>(values.begin(), values.end()), c.values) << c.use;
    }
    EXPECT_EQ(messages, c.messages) << c.use;
  }
  std::vector<std::string_view> values;
  std::vector<std::string> messages;
  EXPECT_FALSE(gnu::bind_arguments(define("n a"), "1 2", values, messages));
  EXPECT_EQ(messages, std::vector<std::string>{"too many positional arguments"});
}

TEST(Expansion, HeaderMessages) {
  gnu::MacroDefinition m;
  std::string message;
  EXPECT_FALSE(gnu::parse_macro_header("1x a", m, message));
  EXPECT_EQ(message, "Missing macro name");
  // An unknown qualifier sets the message but the header is still accepted, unlike a name that
  // starts with a digit.
  EXPECT_TRUE(gnu::parse_macro_header("q a:foo", m, message));
  EXPECT_EQ(message, "`foo' is not a valid parameter qualifier for `a' in macro `q'");
}

TEST(Expansion, SubstitutionReplacesParametersCounterAndSeparator) {
  const uint64_t counter = 7;
  const std::vector<std::string> names = {"a", "ab"};
  const std::vector<std::string> values = {"1", "2"};
  // A reference runs over the whole name, so \ab gives 2 and not 1 followed by b. \() ends a name
  // and leaves nothing behind, which turns \a\()b into 1b. Case counts, so \A stays, and quotes do
  // not stop a substitution.
  EXPECT_EQ(gnu::substitute("\\a \\ab \\a\\()b \\@ \\A \\n \"\\a\"", names, values, &counter),
            "1 2 1b 7 \\A \\n \"1\"");
  // A repetition has no counter: `\@` stays.
  EXPECT_EQ(gnu::substitute("\\@\\a", names, values, nullptr), "\\@1");
}

// A body is split once into text and references; the parts joined with
// the values make what substitution makes, and a repetition's body, with
// no counter, keeps `\@` as text.
TEST(Expansion, BodySplitOnceJoinsAsSubstitutionDoes) {
  const std::vector<std::string> names = {"a", "ab"};
  // The five parts are x, the two parameters, the counter and the tail from y on. \() makes no
  // part, while \z, which names no parameter, and the lone backslash at the end stay in the tail.
  const std::string body = "x\\ab\\()\\a\\@y\\z\\";
  const std::vector<gnu::BodyPart> parts = gnu::split_body(body, names, true);
  ASSERT_EQ(parts.size(), 5u);
  EXPECT_EQ(parts[1].param, 1);
  EXPECT_EQ(parts[2].param, 0);
  EXPECT_EQ(parts[3].param, gnu::BodyPart::COUNTER);
  const std::string_view values[] = {"1", "22"};
  // join_parts is given no length, so the buffer must have the joined size beforehand, here 1 + 2
  // + 1 + 3 + 4 = 11. A byte left unwritten would show as the filler in the comparison.
  std::string out(gnu::joined_size(parts, values, "345"), '?');
  gnu::join_parts(body, parts, values, "345", out.data());
  EXPECT_EQ(out, "x221345y\\z\\");
  EXPECT_EQ(gnu::substitute(body, names, {"1", "22"}, nullptr), "x221\\@y\\z\\");
  EXPECT_TRUE(gnu::split_body("", names, true).empty());
}

// Blocks of kept text: a text larger than a block has one of its own, and
// no text moves when more are made.
TEST(Expansion, KeptTextsStayInPlace) {
  gnu::TextStore store;
  char* const first = store.allot(3);
  std::memcpy(first, "abc", 3);
  char* const big = store.allot(size_t{3} << 20);
  big[0] = 'x';
  char* const after = store.allot(5);
  std::memcpy(after, "defgh", 5);
  EXPECT_EQ(std::string_view(first, 3), "abc");
  EXPECT_EQ(std::string_view(after, 5), "defgh");
  EXPECT_EQ(big[0], 'x');
}

TEST(Conditionals, BranchesOfNestedBlocks) {
  gnu::Conditionals c;
  const gnu::CondPlace at{"f.s", 1, 0};
  c.open(at, false);
  EXPECT_FALSE(c.active());
  c.open(at, true);  // inside a skipped block, nothing is taken
  EXPECT_FALSE(c.active());
  EXPECT_TRUE(c.otherwise(at).empty());
  EXPECT_FALSE(c.active());
  EXPECT_TRUE(c.close(at).empty());
  bool needed = false;
  // No branch of the outer block has been taken yet, so needed comes back true: the caller must
  // work out the condition and hand it to decide, which makes the branch active.
  EXPECT_TRUE(c.else_if(at, needed).empty());
  EXPECT_TRUE(needed);
  c.decide(true);
  EXPECT_TRUE(c.active());
  EXPECT_TRUE(c.else_if(at, needed).empty());
  EXPECT_FALSE(needed);  // a branch was taken
  EXPECT_FALSE(c.active());
  EXPECT_TRUE(c.otherwise(at).empty());
  EXPECT_FALSE(c.active());
  // A second .else in the same block is refused with three messages, and the block stays open for
  // the close that follows.
  EXPECT_EQ(c.otherwise({"f.s", 9, 0}).size(), 3u);
  EXPECT_TRUE(c.close(at).empty());
  EXPECT_TRUE(c.active());
  ASSERT_EQ(c.close(at).size(), 1u);
  EXPECT_EQ(c.close(at)[0].text, "\".endif\" without \".if\"");
}

TEST(Conditionals, ComparisonsAndStrings) {
  using gnu::CondTest;
  EXPECT_TRUE(gnu::holds(*gnu::expression_test(".ifge"), 0));
  EXPECT_FALSE(gnu::holds(*gnu::expression_test(".ifgt"), 0));
  EXPECT_TRUE(gnu::holds(*gnu::expression_test(".ifle"), 0));
  EXPECT_FALSE(gnu::holds(*gnu::expression_test(".iflt"), 0));
  EXPECT_TRUE(gnu::holds(*gnu::expression_test(".ifeq"), 0));
  EXPECT_TRUE(gnu::holds(*gnu::expression_test(".if"), -1));
  EXPECT_FALSE(gnu::expression_test(".ifdef"));
  std::string a, b;
  // A quoted string keeps its blanks and loses its quotes, while a bare one ends at the first
  // blank, so the second string is a.
  ASSERT_TRUE(gnu::compared_strings("\"a b\",a b", a, b));
  EXPECT_EQ(a, "a b");
  EXPECT_EQ(b, "a");
  EXPECT_FALSE(gnu::compared_strings("a b", a, b));
}

}  // namespace
