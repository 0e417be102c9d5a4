// The scanner reads a padded text in blocks of bytes and any other text one
// byte at a time; both ways must give the same tokens, positions, line
// numbers and messages.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "source/scanner.h"
#include "support/test_support.h"

namespace {

// Everything a walk over the text shows: each token with its status, the
// cursor offset and location after it, and the messages. Every `skip_every`
// tokens the rest of the line is passed over instead.
std::string walk(const std::string& text, bool padded, int skip_every) {
  TestState t;
  std::vector<char> buffer(text.size() + 1 + SCAN_PADDING, 'x');
  std::memcpy(buffer.data(), text.c_str(), text.size() + 1);
  if (padded) {
    set_cursor_padded(t.s, buffer.data());
  } else {
    set_cursor(t.s, buffer.data());
  }
  std::string result;
  char buf[TOKEN_SIZE];
  for (int step = 1; step < 100000; ++step) {
    if (skip_every > 0 && step % skip_every == 0) {
      skip_line(t.s);
      result += "skip";
    } else {
      Token status = next_token(t.s, buf);
      result += token_name(status);
      if (status == TK_WORD || status == TK_STRING) result += '<' + std::string(buf) + '>';
      if (status == TK_EOF) break;
    }
    result += ' ' + std::to_string(t.s.scan.cursor - buffer.data()) + ' ' +
              std::to_string(t.s.scan.line_number) + ' ' + std::to_string(t.s.scan.include_index) +
              '\n';
  }
  return result + t.out();
}

void expect_same_walks(const std::string& text) {
  for (int skip_every : {0, 2, 3}) {
    EXPECT_EQ(walk(text, true, skip_every), walk(text, false, skip_every))
        << "text of " << text.size() << " bytes, skip " << skip_every;
  }
}

std::string repeated(char c, size_t n) { return std::string(n, c); }

TEST(ScannerBlocks, FixedTextsScanAlike) {
  std::vector<std::string> texts = {
      "",
      "nop",
      "        addiu   r13, r6, -48\n        lw r1,4(r2) ; load\n",
      " \t\r,!\x02\x1f word\x01next\xc8more\xff" "end",
      "a;b c\nd\n;\n;x",
      "\"abc\"x \"\" \"a, b;c\" ab\"c \"",
      "\"unclosed\nnext \"also",
      "\"\x01\xc8\" ; \x01 in a comment\nx\x01",
      "x\r\ny\rz\n\n\n",
      "\x7f\x80\xc7\xc8\x01\x02\x20\x21",
  };
  // Words and strings around the block size and the token limit.
  for (size_t n : {1, 15, 16, 17, 31, 32, 33, 47, 48, 63, 64, 65, 239, 240, 241, 254, 255,
                   256, 257, 300, 1000}) {
    texts.push_back(repeated('w', n));
    texts.push_back(repeated('w', n) + " next\n");
    texts.push_back(repeated(' ', n) + "x");
    const std::string contents = repeated('s', n);
    texts.push_back(std::string("\"").append(contents).append("\" after"));
    texts.push_back(std::string("\"").append(contents));
    texts.push_back(std::string("; ").append(repeated('c', n)).append("\nword"));
    std::string marked = repeated('w', n);
    marked.append("\x01x ").append(repeated('w', n)).append("\xc9x").append(repeated(',', n));
    texts.push_back(marked);
  }
  for (const std::string& text : texts) expect_same_walks(text);
}

// Every byte value stands at the start of a token, inside a word, inside a
// separator run, inside a string and inside a comment.
TEST(ScannerBlocks, EveryByteValueScansAlike) {
  for (int value = 1; value < 256; ++value) {
    const std::string c(1, static_cast<char>(value));
    expect_same_walks(c + "a " + "ab" + c + "cd  " + c + " x,," + c + ",\"q" + c + "q\" ;" + c +
                      "\n" + c);
  }
}

TEST(ScannerBlocks, RandomTextsScanAlike) {
  const std::string alphabet = std::string("aZ09_$%#()+-:.") + " \t\r\n,!;\"" +
                               std::string("\x01\x02\x7f\x80\xc7\xc8\xff", 7);
  std::mt19937 random(20240611);
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const size_t length = random() % 400;
    while (text.size() < length) {
      if (random() % 40 == 0) {
        text += repeated('w', random() % 300);
      } else {
        text += alphabet[random() % alphabet.size()];
      }
    }
    expect_same_walks(text);
  }
}

// A plain statement read in one step leaves the scanner where reading its
// words and its line end token by token leaves it.
std::string plain_mismatch(const std::string& text) {
  std::vector<char> buffer(text.size() + 1 + SCAN_PADDING, 'x');
  std::memcpy(buffer.data(), text.c_str(), text.size() + 1);
  TestState quick;
  TestState slow;
  set_cursor_padded(quick.s, buffer.data());
  set_cursor_padded(slow.s, buffer.data());
  LineStatement statement;
  if (!look_ahead_statement(quick.s, statement)) return "";
  if (quick.s.scan.cursor != buffer.data()) return "the look ahead moved the cursor";
  char word[TOKEN_SIZE];
  char expected[TOKEN_SIZE];
  for (int i = 0; i < statement.count; ++i) {
    take_statement_word(quick.s, statement, i, word);
    if (next_token(slow.s, expected) != TK_WORD) return "word " + std::to_string(i) + " is none";
    if (std::string(word) != expected) return "word " + std::to_string(i) + " differs";
    if (quick.s.scan.cursor != slow.s.scan.cursor) return "cursor after word " + std::to_string(i);
  }
  const Token end = end_statement_line(quick.s, statement);
  if (next_token(slow.s, expected) != end) return "the line ends differently";
  if (quick.s.scan.cursor != slow.s.scan.cursor ||
      quick.s.scan.line_number != slow.s.scan.line_number ||
      quick.s.scan.at_eof != slow.s.scan.at_eof ||
      quick.s.scan.include_index != slow.s.scan.include_index) {
    return "the state after the line differs";
  }
  if (!slow.out().empty()) return "the token reads printed " + slow.out();
  return "";
}

bool is_plain(const std::string& text) {
  std::vector<char> buffer(text.size() + 1 + SCAN_PADDING, 'x');
  std::memcpy(buffer.data(), text.c_str(), text.size() + 1);
  TestState t;
  set_cursor_padded(t.s, buffer.data());
  LineStatement statement;
  return look_ahead_statement(t.s, statement);
}

TEST(PlainStatements, UsualLinesAreTakenInOneStep) {
  for (const char* text : {"        addiu   r13, r6, -48\n", "nop", "\tsw r3,-8(r29) ; store\nnext",
                           "jr r31;", "  lw r1,4(r2)\r\n", "a,b!c d\n"}) {
    EXPECT_TRUE(is_plain(text)) << text;
    EXPECT_EQ(plain_mismatch(text), "") << text;
  }
  for (const char* text : {"", "\n", "; comment\n", ".byte \"ab\"\n", "x \x01y\n", "x\xc8\n",
                           "a b c d e\n", "\"q\n"}) {
    EXPECT_FALSE(is_plain(text)) << text;
  }
  EXPECT_FALSE(is_plain(std::string(70, 'w') + "\n"));
}

TEST(PlainStatements, AgreeWithTheTokenReads) {
  const std::string alphabet = std::string("aZ09_$%#()+-:.") + " \t\r\n,!;\"" +
                               std::string("\x01\x02\x7f\x80\xc7\xc8\xff", 7);
  std::mt19937 random(20240612);
  int taken = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const size_t length = random() % 80;
    while (text.size() < length) {
      const unsigned pick = random() % 10;
      text += pick < 6 ? "aZ09_$%#()+-:."[random() % 14] : pick < 9 ? " ,\t"[random() % 3]
                                                              : alphabet[random() % alphabet.size()];
    }
    if (is_plain(text)) ++taken;
    EXPECT_EQ(plain_mismatch(text), "") << testing::PrintToString(text);
  }
  EXPECT_GT(taken, 1000);
  // Every byte value, inside a word, between words and at the end of the
  // look-ahead's first and second reads.
  for (int byte = 1; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    for (const std::string& text :
         {std::string("ab") + c + "cd e\n", std::string("ab ") + c + " cd\n",
          std::string(15, 'w') + c + " x\n", std::string(31, 'w') + c + " x\n",
          std::string(40, 'w') + " " + c + "\n"}) {
      EXPECT_EQ(plain_mismatch(text), "") << byte;
    }
  }
}

}  // namespace
