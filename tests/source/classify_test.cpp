#include "source/classify.h"

#include <gtest/gtest.h>

#include <string>

#include "source/scanner.h"
#include "support/test_support.h"

namespace {

// Reads the first token of the text and classifies it, as a pass loop does.
StatementKind classify_first(TestState& t) {
  EXPECT_EQ(next_token(t.s, t.s.scan.token), TK_WORD);
  return classify_statement(t.s, t.s.scan.token);
}

// The token that follows the classification, as the pass loop would read it.
std::string next_text(TestState& t) {
  char buf[TOKEN_SIZE];
  Token status = next_token(t.s, buf);
  if (status == TK_WORD || status == TK_STRING) return buf;
  if (status == TK_EOL) return "EOL";
  if (status == TK_EOF) return "EOF";
  return "FAIL";
}

struct KindCase {
  const char* text;   // the statement's line
  StatementKind kind;
  const char* after;  // the token read after the classification
};

class Classify : public testing::TestWithParam<KindCase> {};

TEST_P(Classify, GivesTheKindAndConsumesWhatItShould) {
  TestState t(GetParam().text);
  EXPECT_EQ(classify_first(t), GetParam().kind) << GetParam().text;
  EXPECT_EQ(next_text(t), GetParam().after) << GetParam().text;
  EXPECT_EQ(t.out(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Statements, Classify,
    testing::Values(
        // Labels come first: a mnemonic or keyword with a colon is a label.
        KindCase{"start: nop", SK_LABEL, "nop"},
        KindCase{"nop: x", SK_LABEL, "x"},
        KindCase{".byte: x", SK_LABEL, "x"},
        KindCase{": x", SK_LABEL, "x"},
        // Instructions, found without reading further.
        KindCase{"nop\n", SK_INSTRUCTION, "EOL"},
        KindCase{"add r1,r2,r3", SK_INSTRUCTION, "r1"},
        KindCase{"jalr31 r5", SK_INSTRUCTION, "r5"},
        KindCase{"nop equ 1", SK_INSTRUCTION, "equ"},
        // Every keyword, found without reading further.
        KindCase{".byte 1", SK_BYTE, "1"},
        KindCase{".hword 1", SK_HWORD, "1"},
        KindCase{".word 1", SK_WORD, "1"},
        KindCase{".org 1", SK_ORG, "1"},
        KindCase{".align2 x", SK_ALIGN2, "x"},
        KindCase{".align4 x", SK_ALIGN4, "x"},
        KindCase{".align8 x", SK_ALIGN8, "x"},
        KindCase{".block 1", SK_BLOCK, "1"},
        KindCase{".wantsize 1", SK_WANTSIZE, "1"},
        KindCase{".file \"f\"", SK_FILE, "f"},
        KindCase{".nochangebytes x", SK_NOCHANGEBYTES, "x"},
        KindCase{".changebytes x", SK_CHANGEBYTES, "x"},
        KindCase{".include \"f\"", SK_INCLUDE, "f"},
        KindCase{".v64header x", SK_V64HEADER, "x"},
        KindCase{".romname \"n\"", SK_ROMNAME, "n"},
        KindCase{".romid \"n\"", SK_ROMID, "n"},
        KindCase{".manufacturer \"n\"", SK_MANUFACTURER, "n"},
        KindCase{".romcountry \"n\"", SK_ROMCOUNTRY, "n"},
        // Constant definitions: "equ" is consumed, the expression is next.
        KindCase{"size equ 5", SK_EQU, "5"},
        KindCase{"size \"equ\" 5", SK_EQU, "5"},
        KindCase{"size,equ,5", SK_EQU, "5"},
        // Anything else consumes one more token.
        KindCase{"size\nnext", SK_UNKNOWN, "next"},
        KindCase{"size other third", SK_UNKNOWN, "third"},
        KindCase{"size \"s\" third", SK_UNKNOWN, "third"},
        KindCase{"size EQU 5", SK_UNKNOWN, "5"},
        KindCase{"size equ: 5", SK_UNKNOWN, "5"},
        KindCase{"size ; comment\nnext", SK_UNKNOWN, "next"},
        // Comparisons are exact and case-sensitive.
        KindCase{"ADD r1", SK_UNKNOWN, "EOF"},
        KindCase{"Add r1", SK_UNKNOWN, "EOF"},
        KindCase{"ad r1", SK_UNKNOWN, "EOF"},
        KindCase{"nopx r1", SK_UNKNOWN, "EOF"},
        KindCase{".BYTE 1", SK_UNKNOWN, "EOF"},
        KindCase{".bytes 1", SK_UNKNOWN, "EOF"},
        KindCase{".byt 1", SK_UNKNOWN, "EOF"},
        KindCase{".align 2", SK_UNKNOWN, "EOF"},
        KindCase{". 2", SK_UNKNOWN, "EOF"},
        KindCase{"byte 1", SK_UNKNOWN, "EOF"}));

TEST(Classify, NameAloneOnItsLineConsumesTheLineEnd) {
  TestState t("size\nnext");
  EXPECT_EQ(classify_first(t), SK_UNKNOWN);
  EXPECT_EQ(t.s.scan.line_number, 2);
}

TEST(Classify, NameAtTheEndOfTheTextSetsTheEnd) {
  TestState t("size");
  EXPECT_EQ(classify_first(t), SK_UNKNOWN);
  EXPECT_TRUE(t.s.scan.at_eof);
}

TEST(Classify, IncludeReadsNoFurtherToken) {
  TestState t(".include \"f\"");
  EXPECT_EQ(classify_first(t), SK_INCLUDE);
  EXPECT_EQ(get_cursor(t.s), t.text.c_str() + 8);
}

TEST(Classify, EquKeepsTheNameInTheStatementToken) {
  TestState t("size equ 5");
  EXPECT_EQ(classify_first(t), SK_EQU);
  EXPECT_STREQ(t.s.scan.token, "size");
}

// A scanner failure while reading the equ candidate is printed by the
// scanner; the statement is then of no kind, and scanning goes on.
TEST(Classify, ScannerFailureInTheEquTest) {
  struct Case {
    std::string text;
    const char* message;
    const char* after;
  };
  const Case cases[] = {
      {"nop\nsize \"abc\nnext", "\ntest.asm: Newline in constant in line 2!", "EOL"},
      {"size \"abc", "\ntest.asm: Unexpected file-end found!", "EOF"},
      {"nop\n\xc8size " + std::string(256, 'w') + " next",
       "\n1.Include-File: Error in line 1 : Token too long!", "next"},
  };
  for (const Case& c : cases) {
    TestState t(c.text);
    for (int guard = 0; std::string(t.s.scan.token) != "size"; ++guard) {
      ASSERT_LT(guard, 5);
      next_token(t.s, t.s.scan.token);
    }
    EXPECT_EQ(classify_statement(t.s, t.s.scan.token), SK_UNKNOWN) << c.text;
    EXPECT_EQ(t.out(), c.message) << c.text;
    EXPECT_EQ(next_text(t), c.after) << c.text;
  }
}

// With the extended language a pseudo-instruction's mnemonic begins a
// statement of its own whose operands are read next; the default meanings
// come first, so such a word with a colon or before "equ" keeps them, and
// without the option it is no statement.
TEST(Classify, PseudoInstructionsOfTheExtendedLanguage) {
  struct Case {
    const char* text;
    bool extended;
    StatementKind kind;
    const char* after;
  };
  const Case cases[] = {
      {"li r1,5", true, SK_PSEUDO, "r1"},       {"move r1 r2", true, SK_PSEUDO, "r1"},
      {"b\nnext", true, SK_PSEUDO, "EOL"},     {"la", true, SK_PSEUDO, "EOF"},
      {"b equ 5", true, SK_EQU, "5"},           {"move: nop", true, SK_LABEL, "nop"},
      {"li r1,5", false, SK_UNKNOWN, "5"},      {"LI r1,5", true, SK_UNKNOWN, "5"},
      {"lis r1,5", true, SK_UNKNOWN, "5"},      {"b\nnext", false, SK_UNKNOWN, "next"},
  };
  for (const Case& c : cases) {
    TestState t(c.text);
    t.s.extended = c.extended;
    EXPECT_EQ(classify_first(t), c.kind) << c.text;
    EXPECT_EQ(next_text(t), c.after) << c.text;
    EXPECT_EQ(t.out(), "") << c.text;
  }
}

TEST(NextIsEqu, Results) {
  struct Case {
    const char* text;
    std::optional<bool> result;
    bool at_eof;
  };
  const Case cases[] = {
      {" equ", true, 0},   {" \"equ\"", true, 0},        {" equx", false, 0},
      {" \"s\"", false, 0}, {"", false, 1},                {" ; c", false, 1},
      {"\nequ", std::nullopt, 0}, {" ;c\nequ", std::nullopt, 0}, {" \"abc\n", std::nullopt, 0},
  };
  for (const Case& c : cases) {
    TestState t(c.text);
    EXPECT_EQ(next_is_equ(t.s), c.result) << c.text;
    EXPECT_EQ(t.s.scan.at_eof, c.at_eof) << c.text;
  }
}

// The candidate is read into a buffer of its own.
TEST(NextIsEqu, LeavesTheStatementTokenAlone) {
  TestState t("name other");
  next_token(t.s, t.s.scan.token);
  next_is_equ(t.s);
  EXPECT_STREQ(t.s.scan.token, "name");
}

}  // namespace
