#include "source/scanner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/test_support.h"

namespace {

// Every token of the text until the end, one per entry, separated by blanks:
// a word as itself, a string in quotes, EOL, EOF, or FAIL.
std::string trace(TestState& t) {
  std::string result;
  char buf[TOKEN_SIZE];
  for (int guard = 0; guard < 1000; ++guard) {
    Token status = next_token(t.s, buf);
    if (!result.empty()) result += ' ';
    switch (status) {
      case TK_WORD: result += buf; break;
      case TK_STRING: result += '"' + std::string(buf) + '"'; break;
      case TK_EOL: result += "EOL"; break;
      case TK_EOF: return result + "EOF";
      case TK_FAIL: result += "FAIL"; break;
    }
  }
  return result + "HANG";
}

// The name becomes part of the test's name, so it must be unique and made of letters and digits.
struct TraceCase {
  const char* name;
  // A std::string rather than a char pointer, because the last case carries a NUL in the middle of
  // its text.
  std::string text;
  const char* tokens;
};

class ScannerTrace : public testing::TestWithParam<TraceCase> {};

TEST_P(ScannerTrace, YieldsTokens) {
  TestState t(GetParam().text);
  EXPECT_EQ(trace(t), GetParam().tokens);
}

// Literals are split after some hex escapes because a following letter such as b or c would be
// read as another hex digit. In the unclosed string case the quote fails at the line feed, the
// line feed is then read as EOL, and the quote after b is an ordinary word character, which gives
// FAIL EOL b" EOF.
INSTANTIATE_TEST_SUITE_P(
    Texts, ScannerTrace,
    testing::Values(
        TraceCase{"Empty", "", "EOF"},
        TraceCase{"OnlySeparators", " \t\r,!\x02\x1f", "EOF"},
        TraceCase{"WordCommentLine", "nop ; a comment\n", "nop EOL EOF"},
        TraceCase{"ExpressionWithoutBlanksIsOneWord", "a+b", "a+b EOF"},
        TraceCase{"BlanksSplitAnExpression", "a + b", "a + b EOF"},
        TraceCase{"CommaSplitsWithNothingBetween", "r1,r2", "r1 r2 EOF"},
        TraceCase{"BangSplits", "a!b", "a b EOF"},
        TraceCase{"SemicolonEndsAWord", "a;b c\nd", "a EOL d EOF"},
        TraceCase{"WordCharacters", "#$%()*/&|=:.-", "#$%()*/&|=:.- EOF"},
        TraceCase{"CrLfLines", "nop\r\nnop\r\n", "nop EOL nop EOL EOF"},
        TraceCase{"CrWithoutLf", "x\ry\r", "x y EOF"},
        TraceCase{"String", "\"abc\"x", "\"abc\" x EOF"},
        TraceCase{"StringKeepsSeparatorsAndSemicolon", "\"a, b;c\"", "\"a, b;c\" EOF"},
        TraceCase{"TwoQuotesDoNotMakeAnEmptyString", "\"\"x\"", "\"\"x\" EOF"},
        TraceCase{"QuoteInsideAWordIsAWordCharacter", "ab\"c d", "ab\"c d EOF"},
        TraceCase{"LoneQuoteAtTheEnd", "\"", "FAIL EOF"},
        TraceCase{"UnclosedStringThenNextLine", "\"a\nb\"", "FAIL EOL b\" EOF"},
        TraceCase{"CommentAtTheEndWithoutLf", "a ;c", "a EOF"},
        TraceCase{"EmptyCommentAtTheEnd", ";", "EOF"},
        TraceCase{"ReturnMarkerSeparates", "a\x01" "b", "a b EOF"},
        TraceCase{"IncludeMarkersSeparate", "a\xc8" "b\xff" "c", "a b c EOF"},
        TraceCase{"HighWordCharacters", "\x7f\x80\xc7", "\x7f\x80\xc7 EOF"},
        TraceCase{"MarkersInsideAStringAreContents", "\"\x01\xc8\"", "\"\x01\xc8\" EOF"},
        TraceCase{"NulEndsTheText", std::string("a\0b", 3), "a EOF"}),
    [](const testing::TestParamInfo<TraceCase>& info) { return info.param.name; });

TEST(Scanner, EndOfTextStaysReported) {
  TestState t("");
  char buf[TOKEN_SIZE];
  EXPECT_EQ(next_token(t.s, buf), TK_EOF);
  EXPECT_TRUE(t.s.scan.at_eof);
  EXPECT_EQ(next_token(t.s, buf), TK_EOF);
  // Once at the end, the text is not looked at again.
  t.s.scan.cursor = "word";
  EXPECT_EQ(next_token(t.s, buf), TK_EOF);
}

// The blank that ends the word stays unread: "nop" fills offsets 0 to 2 and the cursor rests at 3.
TEST(Scanner, WordLeavesTheSeparatorAfterIt) {
  TestState t("nop ,x");
  char buf[TOKEN_SIZE];
  ASSERT_EQ(next_token(t.s, buf), TK_WORD);
  EXPECT_STREQ(buf, "nop");
  EXPECT_EQ(get_cursor(t.s), t.text.c_str() + 3);
}

TEST(Scanner, StringLeavesTheCursorAfterTheClosingQuote) {
  TestState t("\"abc\"x");
  char buf[TOKEN_SIZE];
  ASSERT_EQ(next_token(t.s, buf), TK_STRING);
  EXPECT_STREQ(buf, "abc");
  // Offset 5 is the opening quote, three characters and the closing quote; the x directly after it
  // starts the next token.
  EXPECT_EQ(get_cursor(t.s), t.text.c_str() + 5);
}

TEST(Scanner, CountsEachLineFeedOnce) {
  TestState t("a\r\n; comment\n\n\"s\" b\nc");
  char buf[TOKEN_SIZE];
  const int32_t lines_after[] = {1, 2, 3, 4, 4, 4, 5, 5, 5};
  for (int32_t expected : lines_after) {
    next_token(t.s, buf);
    EXPECT_EQ(t.s.scan.line_number, expected);
  }
  EXPECT_TRUE(t.s.scan.at_eof);
}

TEST(Scanner, EndOfTextInsideAString) {
  TestState t("nop\n\"abc");
  char buf[TOKEN_SIZE];
  next_token(t.s, buf);
  next_token(t.s, buf);
  EXPECT_EQ(next_token(t.s, buf), TK_FAIL);
  EXPECT_EQ(t.out(), "\ntest.asm: Unexpected file-end found!");
  EXPECT_EQ(*get_cursor(t.s), '\0');
  EXPECT_EQ(t.s.scan.line_number, 2);
}

TEST(Scanner, LineFeedInsideAString) {
  TestState t("nop\n  \"abc\nnext");
  char buf[TOKEN_SIZE];
  next_token(t.s, buf);
  next_token(t.s, buf);
  EXPECT_EQ(next_token(t.s, buf), TK_FAIL);
  EXPECT_EQ(t.out(), "\ntest.asm: Newline in constant in line 2!");
  EXPECT_EQ(*get_cursor(t.s), '\n');
  EXPECT_EQ(t.s.scan.line_number, 2);
  EXPECT_EQ(next_token(t.s, buf), TK_EOL);
  EXPECT_EQ(next_token(t.s, buf), TK_WORD);
  EXPECT_STREQ(buf, "next");
}

TEST(Scanner, StringErrorInAnIncludeNamesItsLineThere) {
  TestState t("a\n\xc9x\ny \"abc\n");
  EXPECT_EQ(trace(t), "a EOL x EOL y FAIL EOL EOF");
  EXPECT_EQ(t.out(), "\n2.Include-File: Newline in constant in line 2!");
}

// A word is cut at a marker, which takes effect when the next token passes
// it: the word stays where it stands.
TEST(Scanner, MarkerEndingAWordTakesEffectWithTheNextToken) {
  TestState t("ab\xc8" "cd\nef\n\x01gh");
  t.s.scan.line_number = 7;
  t.s.scan.include_origins[0] = {0, 7};
  char buf[TOKEN_SIZE];
  ASSERT_EQ(next_token(t.s, buf), TK_WORD);
  EXPECT_STREQ(buf, "ab");
  EXPECT_EQ(t.s.scan.include_index, 0);
  EXPECT_EQ(t.s.scan.line_number, 7);
  ASSERT_EQ(next_token(t.s, buf), TK_WORD);
  EXPECT_STREQ(buf, "cd");
  EXPECT_EQ(t.s.scan.include_index, 200);
  EXPECT_EQ(t.s.scan.line_number, 1);
  EXPECT_EQ(next_token(t.s, buf), TK_EOL);
  EXPECT_EQ(t.s.scan.line_number, 2);
  ASSERT_EQ(next_token(t.s, buf), TK_WORD);
  EXPECT_STREQ(buf, "ef");
  EXPECT_EQ(t.s.scan.include_index, 200);
  EXPECT_EQ(t.s.scan.line_number, 2);
  EXPECT_EQ(next_token(t.s, buf), TK_EOL);
  ASSERT_EQ(next_token(t.s, buf), TK_WORD);
  EXPECT_STREQ(buf, "gh");
  EXPECT_EQ(t.s.scan.include_index, 0);
  EXPECT_EQ(t.s.scan.line_number, 7);
}

// A return marker goes back to the file and line of the include's
// directive; an inner include returns to the outer one.
TEST(Scanner, ReturnMarkersGoBackToTheDirectivesLine) {
  TestState t("a\n\xc8x\n\xc9y\n\x01\nz\n\x01 w\nv");
  t.s.scan.include_origins[0] = {0, 2};
  t.s.scan.include_origins[1] = {200, 2};
  char buf[TOKEN_SIZE];
  struct Step {
    const char* word;
    int16_t include;
    int32_t line;
  };
  const Step steps[] = {{"a", 0, 1},   {"x", 200, 1}, {"y", 201, 1},
                        {"z", 200, 3}, {"w", 0, 2},   {"v", 0, 3}};
  for (const Step& step : steps) {
    Token status;
    while ((status = next_token(t.s, buf)) == TK_EOL) {
    }
    ASSERT_EQ(status, TK_WORD);
    EXPECT_STREQ(buf, step.word);
    EXPECT_EQ(t.s.scan.include_index, step.include) << step.word;
    EXPECT_EQ(t.s.scan.line_number, step.line) << step.word;
  }
}

// Bytes of a marker's value that pass 1 did not splice in are the source's
// own: 200 and more belong in words, 0x01 separates.
TEST(Scanner, BytesOfMarkerValuesOutsideSplicesAreOrdinary) {
  for (bool padded : {false, true}) {
    SCOPED_TRACE(padded ? "padded" : "plain");
    std::string text = "\xef\xbb\xbfnop caf\xe9 \xc8x\x01y \xff\n; \xe2\x80\x93\nz";
    text.append(SCAN_PADDING, '\0');
    TestState t(text);
    mark_none(t.s);
    if (padded) set_cursor_padded(t.s, t.text.c_str());
    EXPECT_EQ(trace(t), "\xef\xbb\xbfnop caf\xe9 \xc8x y \xff EOL EOL z EOF");
    EXPECT_EQ(t.s.scan.include_index, 0);
    EXPECT_EQ(t.s.scan.line_number, 3);
  }
}

TEST(Scanner, MarkersInCommentsAndStringsHaveNoEffect) {
  TestState t("; \xc8 \x01\n\"\xca\" x");
  t.s.scan.include_index = 203;
  char buf[TOKEN_SIZE];
  EXPECT_EQ(next_token(t.s, buf), TK_EOL);
  EXPECT_EQ(t.s.scan.include_index, 203);
  EXPECT_EQ(t.s.scan.line_number, 2);
  EXPECT_EQ(next_token(t.s, buf), TK_STRING);
  EXPECT_EQ(t.s.scan.include_index, 203);
  EXPECT_EQ(t.s.scan.line_number, 2);
}

TEST(Scanner, MarkerBetweenLinesRestartsTheCount) {
  TestState t("a\nb\n\xc8x\ny\n\x01z");
  char buf[TOKEN_SIZE];
  struct Step {
    const char* word;
    int16_t include;
    int32_t line;
  };
  const Step steps[] = {{"a", 0, 1}, {"b", 0, 2}, {"x", 200, 1}, {"y", 200, 2}, {"z", 0, 1}};
  for (const Step& step : steps) {
    Token status;
    while ((status = next_token(t.s, buf)) == TK_EOL) {
    }
    ASSERT_EQ(status, TK_WORD);
    EXPECT_STREQ(buf, step.word);
    EXPECT_EQ(t.s.scan.include_index, step.include) << step.word;
    EXPECT_EQ(t.s.scan.line_number, step.line) << step.word;
  }
}

TEST(Scanner, SkipLineStopsOnTheLineFeed) {
  TestState t("a b c\nd");
  char buf[TOKEN_SIZE];
  next_token(t.s, buf);
  skip_line(t.s);
  EXPECT_EQ(*get_cursor(t.s), '\n');
  EXPECT_EQ(t.s.scan.line_number, 1);
  EXPECT_EQ(next_token(t.s, buf), TK_EOL);
  EXPECT_EQ(t.s.scan.line_number, 2);
  EXPECT_EQ(next_token(t.s, buf), TK_WORD);
  EXPECT_STREQ(buf, "d");
}

// A second call in the same line changes nothing, so a caller may skip without knowing whether the
// line is already used up.
TEST(Scanner, SkipLineOnALineFeedStaysThere) {
  TestState t("\nx");
  skip_line(t.s);
  EXPECT_EQ(get_cursor(t.s), t.text.c_str());
}

TEST(Scanner, SkipLineIgnoresMarkers) {
  TestState t("a \xc8 b\nc");
  skip_line(t.s);
  EXPECT_EQ(t.s.scan.include_index, 0);
  EXPECT_EQ(*get_cursor(t.s), '\n');
}

TEST(Scanner, SkipLineAtTheEndOfTheTextStopsOnTheNul) {
  TestState t("a b c");
  char buf[TOKEN_SIZE];
  next_token(t.s, buf);
  skip_line(t.s);
  EXPECT_EQ(get_cursor(t.s), t.text.c_str() + t.text.size());
  EXPECT_EQ(next_token(t.s, buf), TK_EOF);
  EXPECT_EQ(next_token(t.s, buf), TK_EOF);
}

TEST(Scanner, CommentAtTheEndOfTheTextReportsTheEnd) {
  TestState t("x ; last");
  char buf[TOKEN_SIZE];
  next_token(t.s, buf);
  EXPECT_EQ(next_token(t.s, buf), TK_EOF);
  EXPECT_TRUE(t.s.scan.at_eof);
  EXPECT_EQ(get_cursor(t.s), t.text.c_str() + t.text.size());
  EXPECT_EQ(t.s.scan.line_number, 1);
  EXPECT_EQ(next_token(t.s, buf), TK_EOF);
}

TEST(Scanner, LocationPrefix) {
  struct Case {
    int16_t include_index;
    const char* prefix;
  };
  const Case cases[] = {{0, "\nmain.s: "},
                        {200, "\n1.Include-File: "},
                        {201, "\n2.Include-File: "},
                        {255, "\n56.Include-File: "}};
  for (const Case& c : cases) {
    TestState t;
    t.s.run.source_path = "main.s";
    t.s.scan.include_index = c.include_index;
    print_location_prefix(t.s);
    EXPECT_EQ(t.out(), c.prefix);
  }
}

// Tokens of 255 characters fit; one more fails, and the scan goes on after
// the whole word or string.
TEST(Scanner, TokenOfMaximalLengthFits) {
  std::string word(255, 'w');
  std::string contents(255, 's');
  TestState t(word + " \"" + contents + "\"");
  char buf[TOKEN_SIZE];
  ASSERT_EQ(next_token(t.s, buf), TK_WORD);
  // Compared as std::string, so a lost character or a missing terminator would show as well as a
  // wrong one.
  EXPECT_EQ(buf, word);
  ASSERT_EQ(next_token(t.s, buf), TK_STRING);
  EXPECT_EQ(buf, contents);
  EXPECT_EQ(t.out(), "");
}

TEST(Scanner, WordTooLong) {
  std::string word(256, 'w');
  TestState t("a\n\nb " + word + ",next");
  char buf[TOKEN_SIZE + 16];
  std::memset(buf, 'Z', sizeof buf);
  EXPECT_EQ(trace(t), "a EOL EOL b FAIL next EOF");
  EXPECT_EQ(t.out(), "\ntest.asm: Error in line 3 : Token too long!");

  t.load(word + "x");
  EXPECT_EQ(next_token(t.s, buf), TK_FAIL);
  EXPECT_EQ(get_cursor(t.s), t.text.c_str() + t.text.size());
  for (size_t i = TOKEN_SIZE; i < sizeof buf; ++i) EXPECT_EQ(buf[i], 'Z') << i;
}

TEST(Scanner, StringTooLong) {
  std::string contents(256, 's');
  TestState t("x\n\"" + contents + "\" y");
  char buf[TOKEN_SIZE + 16];
  std::memset(buf, 'Z', sizeof buf);
  next_token(t.s, buf);
  next_token(t.s, buf);
  EXPECT_EQ(next_token(t.s, buf), TK_FAIL);
  EXPECT_EQ(t.out(), "\ntest.asm: Error in line 2 : Token too long!");
  EXPECT_EQ(get_cursor(t.s), t.text.c_str() + 2 + 1 + 256 + 1);
  for (size_t i = TOKEN_SIZE; i < sizeof buf; ++i) EXPECT_EQ(buf[i], 'Z') << i;
  EXPECT_EQ(next_token(t.s, buf), TK_WORD);
  EXPECT_STREQ(buf, "y");
}

// An unclosed long string is reported as unclosed, not as too long.
TEST(Scanner, UnclosedLongStringReportsTheLineFeed) {
  // With 300 characters the string breaks both rules, yet just one message is printed, so the
  // length must not be reported before the closing quote is found.
  TestState t("\"" + std::string(300, 's') + "\nz");
  EXPECT_EQ(trace(t), "FAIL EOL z EOF");
  EXPECT_EQ(t.out(), "\ntest.asm: Newline in constant in line 1!");
}

// The diagnostic names the include that holds the word; the marker after it
// then takes effect.
TEST(Scanner, WordTooLongEndedByAMarker) {
  TestState t("\xc8\n" + std::string(300, 'w') + "\x01" "b");
  t.s.scan.include_origins[0] = {0, 1};
  char buf[TOKEN_SIZE];
  EXPECT_EQ(next_token(t.s, buf), TK_EOL);
  EXPECT_EQ(next_token(t.s, buf), TK_FAIL);
  EXPECT_EQ(t.out(), "\n1.Include-File: Error in line 2 : Token too long!");
  EXPECT_EQ(t.s.scan.include_index, 200);
  EXPECT_EQ(next_token(t.s, buf), TK_WORD);
  EXPECT_STREQ(buf, "b");
  EXPECT_EQ(t.s.scan.include_index, 0);
  EXPECT_EQ(t.s.scan.line_number, 1);
}

// Any byte sequence is tokenised: the scan ends, never passes the end of the
// text, and keeps its tokens within the buffer.
TEST(Scanner, ArbitraryBytesAlwaysReachTheEnd) {
  // A fixed seed makes a failing round repeatable.
  uint32_t seed = 12345;
  for (int round = 0; round < 300; ++round) {
    std::string text;
    int length = 1 + round * 7 % 600;
    for (int i = 0; i < length; ++i) {
      seed = seed * 1664525u + 1013904223u;
      uint8_t byte = static_cast<uint8_t>(seed >> 24);
      // Every third round draws from nine bytes that are mostly markers, quotes, comment starts
      // and line ends, which evenly spread bytes would seldom bring together.
      if (round % 3 == 0) byte = "\x01\n\";a \xc8\r\x7f"[byte % 9];
      // A NUL would end the text early, and the check that the cursor arrives at the full length
      // would then fail.
      text += static_cast<char>(byte == 0 ? 'x' : byte);
    }
    TestState t(text);
    const char* end = t.text.c_str() + t.text.size();
    char buf[TOKEN_SIZE];
    int calls = 0;
    while (next_token(t.s, buf) != TK_EOF) {
      ASSERT_LE(get_cursor(t.s), end);
      // Each call before the end has to consume at least one byte, so more calls than bytes means
      // that the scanner is standing still.
      ASSERT_LT(++calls, length + 2) << "round " << round;
    }
    EXPECT_EQ(get_cursor(t.s), end);
  }
}

}  // namespace
