// The GNU front end's lexer: tokens, comments, statements, line markers.
#include "gnu/lexer.h"

#include "gnu/registers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using gnu::TokenKind;

struct Line {
  uint32_t line;
  std::string file;
  std::string tokens;  // each token's text, separated by blanks
};

// Every statement of the text with its line, file and token texts.
std::vector<Line> statements(const std::string& text) {
  gnu::Lexer lexer(text, "in.s");
  std::vector<Line> out;
  for (gnu::Statement st; lexer.next_statement(st);) {
    std::string joined;
    for (size_t i = 0; i < st.count; ++i) {
      if (i) joined += ' ';
      joined += st.tokens[i].text;
    }
    out.push_back({st.line, std::string(st.file), joined});
  }
  return out;
}

TEST(GnuLexer, StatementsCommentsAndLines) {
  const std::vector<Line> got = statements(
      "a: .word 1 # comment ; not a statement\n"
      "b ; c\n"
      "/* one\n"
      "two */ d\n"
      "e /* x */ f\n");
  const std::vector<std::pair<uint32_t, std::string>> want = {
      {1, "a : .word 1"}, {2, "b"}, {2, "c"}, {3, "d"}, {5, "e f"}};
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].line, want[i].first) << i;
    EXPECT_EQ(got[i].tokens, want[i].second) << i;
  }
}

TEST(GnuLexer, TokensCarryLineAndColumn) {
  gnu::Lexer lexer("x\n/*\n*/  lw $t0, 4($sp)\n", "in.s");
  gnu::Statement st;
  ASSERT_TRUE(lexer.next_statement(st));
  ASSERT_TRUE(lexer.next_statement(st));
  ASSERT_EQ(st.count, 7u);
  EXPECT_EQ(st.tokens[0].line, 3u);
  EXPECT_EQ(st.tokens[0].column, 5u);
  EXPECT_EQ(st.tokens[1].text, "$t0");
  EXPECT_EQ(st.tokens[1].column, 8u);
  EXPECT_EQ(st.tokens[4].kind, TokenKind::OPERATOR);
}

// A line marker, as GNU reads one: "#", blanks, a number, blanks, a quoted
// name, optional flag numbers; anything else starting with "#" is a comment.
TEST(GnuLexer, LineMarkers) {
  const std::vector<Line> got = statements(
      "# 40 \"foo.S\"\n"
      "a\n"
      "# 7 \"bar.S\" 1 3\n"
      "b\n"
      "#10 \"no.S\"\n"
      "c\n"
      "# 10\n"
      "d\n"
      "  # 20 \"no.S\"\n"
      "e\n"
      "# 30 \"no.S\" x\n"
      "f\n"
      "#line 5 \"no.S\"\n"
      "g\n"
      "#  50  \"i\\\"j.S\"\n"
      "h\n"
      "# 4294967295 \"no.S\"\n"
      "i\n"
      "# 999999999 \"big.S\"\n"
      "j\n"
      "k\n");
  std::vector<std::string> where;
  for (const Line& l : got) {
    if (!l.tokens.empty()) where.push_back(l.file + ":" + std::to_string(l.line) + " " + l.tokens);
  }
  const std::vector<std::string> want = {"foo.S:40 a", "bar.S:7 b",  "bar.S:9 c", "bar.S:11 d",
                                         "bar.S:13 e", "bar.S:15 f", "bar.S:17 g", "i\"j.S:50 h",
                                         // A number of ten digits could wrap the count.
                                         "i\"j.S:52 i", "big.S:999999999 j", "big.S:1000000000 k"};
  EXPECT_EQ(where, want);
}

struct NumberCase {
  const char* text;
  TokenKind kind;
  uint64_t value;
  bool big;
  const char* rest;  // the text of the next token, if any
};

TEST(GnuLexer, Numbers) {
  const NumberCase cases[] = {
      {"0x1f", TokenKind::NUMBER, 31, false, ""},
      {"0XAbC", TokenKind::NUMBER, 0xabc, false, ""},
      {"0b101", TokenKind::NUMBER, 5, false, ""},
      {"0B11", TokenKind::NUMBER, 3, false, ""},
      {"017", TokenKind::NUMBER, 15, false, ""},
      {"08", TokenKind::NUMBER, 0, false, "8"},
      {"018", TokenKind::NUMBER, 1, false, "8"},
      {"0b102", TokenKind::NUMBER, 2, false, "2"},
      {"0x1G", TokenKind::NUMBER, 1, false, "G"},
      {"0.5", TokenKind::NUMBER, 0, false, ".5"},
      {"123", TokenKind::NUMBER, 123, false, ""},
      {"18446744073709551615", TokenKind::NUMBER, ~uint64_t{0}, false, ""},
      {"18446744073709551616", TokenKind::NUMBER, 0, true, ""},
      {"0x10000000000000001", TokenKind::NUMBER, 1, true, ""},
      {"0b", TokenKind::LOCAL_REF, 0, false, ""},
      {"0b2", TokenKind::LOCAL_REF, 0, false, "2"},
      {"12f", TokenKind::LOCAL_REF, 12, false, ""},
  };
  for (const NumberCase& c : cases) {
    gnu::Lexer lexer(c.text, "in.s");
    gnu::Statement st;
    ASSERT_TRUE(lexer.next_statement(st)) << c.text;
    ASSERT_GE(st.count, 1u) << c.text;
    EXPECT_EQ(st.tokens[0].kind, c.kind) << c.text;
    EXPECT_EQ(st.tokens[0].number, c.value) << c.text;
    EXPECT_EQ(st.tokens[0].big, c.big) << c.text;
    EXPECT_EQ(st.count > 1 ? std::string(st.tokens[1].text) : "", c.rest) << c.text;
  }
  gnu::Lexer lexer("0x", "in.s");
  gnu::Statement st;
  ASSERT_TRUE(lexer.next_statement(st));
  EXPECT_TRUE(st.tokens[0].absent);
}

TEST(GnuLexer, CharacterLiterals) {
  const std::pair<const char*, uint64_t> cases[] = {
      {"'A", 65},   {"'A'", 65},  {"'\\n", 10}, {"'\\t", 9},   {"'\\b", 8},    {"'\\f", 12},
      {"'\\r", 13}, {"'\\\\", 92}, {"'\\'", 39}, {"'\\\"", 34}, {"'\\0", 48},  {"'\\a", 97},
      {"''", 39},   {"' ", 32},   {"'#", 35},   {"';", 59},    {"'A1", 651},  {"'A'1", 651},
      {"'\\101", 4901}, {"'\\x41", 12041},
  };
  for (const auto& [text, value] : cases) {
    gnu::Lexer lexer(text, "in.s");
    gnu::Statement st;
    ASSERT_TRUE(lexer.next_statement(st)) << text;
    ASSERT_EQ(st.count, 1u) << text;
    EXPECT_EQ(st.tokens[0].kind, TokenKind::CHAR) << text;
    EXPECT_EQ(st.tokens[0].number, value) << text;
  }
}

TEST(GnuLexer, StringsAndTheirEscapes) {
  gnu::Lexer lexer(".ascii \"a\\n\\t\\\\\\\"\\b\\f\\r\\101\\1012\\x41\\x4142g\\0\\q\\v\\x\\08\\777\", \"x\"\n",
                   "in.s");
  gnu::Statement st;
  ASSERT_TRUE(lexer.next_statement(st));
  ASSERT_EQ(st.count, 4u);
  ASSERT_EQ(st.tokens[1].kind, TokenKind::STRING);
  EXPECT_EQ(gnu::decode_string(st.tokens[1].text),
            std::string("a\n\t\\\"\b\f\rAA2ABg\0q\v\0\b\xff", 20));
  EXPECT_EQ(st.tokens[3].text, "x");
  EXPECT_TRUE(lexer.warnings().empty());
}

TEST(GnuLexer, UnterminatedStringAndComment) {
  gnu::Lexer lexer(".ascii \"abc\n.word 1\n/* open", "in.s");
  gnu::Statement st;
  ASSERT_TRUE(lexer.next_statement(st));
  EXPECT_EQ(st.tokens[1].text, "abc");
  ASSERT_TRUE(lexer.next_statement(st));
  EXPECT_EQ(st.count, 2u);
  while (lexer.next_statement(st)) {
  }
  ASSERT_EQ(lexer.warnings().size(), 2u);
  EXPECT_EQ(lexer.warnings()[0].text, "unterminated string; newline inserted");
  EXPECT_EQ(lexer.warnings()[0].line, 1u);
  EXPECT_EQ(lexer.warnings()[1].text, "end of file in multiline comment");
}

// A literal cut off by the end of its line or of the text: a character
// literal with nothing after the quote (or its backslash) is an error token;
// a string at the end of the text ends there, with GNU's warning.
TEST(GnuLexer, LiteralsCutOffByTheEnd) {
  for (const char* text : {".word '\n", ".word '\\\n", ".word '"}) {
    gnu::Lexer lexer(text, "in.s");
    gnu::Statement st;
    ASSERT_TRUE(lexer.next_statement(st)) << text;
    ASSERT_EQ(st.count, 2u) << text;
    EXPECT_EQ(st.tokens[1].kind, TokenKind::ERROR) << text;
  }
  gnu::Lexer lexer(".ascii \"abc", "in.s");
  gnu::Statement st;
  ASSERT_TRUE(lexer.next_statement(st));
  ASSERT_EQ(st.count, 2u);
  EXPECT_EQ(st.tokens[1].kind, TokenKind::STRING);
  EXPECT_EQ(st.tokens[1].text, "abc");
  ASSERT_EQ(lexer.warnings().size(), 1u);
  EXPECT_EQ(lexer.warnings()[0].text, "end of file in string; '\"' inserted");
}

// The last line of a text needs no newline, and nothing past the text is
// read: here the text is the front of a longer buffer, whose rest would
// show up as tokens. Before the text's last newline no read checks the
// end; a comment, string or literal that runs past it leaves the rest of
// the statement to the checked reading.
TEST(GnuLexer, TheLastLineEndsWithTheText) {
  struct Case {
    const char* text;
    const char* want;  // the statements' tokens, "|" between statements
  };
  const Case cases[] = {
      {"a b", "a b"},
      {"a\nb, $3", "a|b , $3"},
      {"a /* x\n */ b, 12", "a b , 12"},
      {"x\n/* y */ c+0x1f", "x|c + 0x1f"},
      {"x\n.ascii \"s\" $4", "x|.ascii s $4"},
      {"a /*\n*/ 'c 1f", "a 'c 1f"},
      {"x\n a << 2 # c", "x|a << 2"},
      {"a\n", "a"},
  };
  for (const Case& c : cases) {
    const std::string buffer = std::string(c.text) + "zz(9)\n";
    gnu::Lexer lexer(std::string_view(buffer).substr(0, std::strlen(c.text)), "in.s");
    std::string got;
    for (gnu::Statement st; lexer.next_statement(st);) {
      if (!got.empty()) got += '|';
      for (size_t i = 0; i < st.count; ++i) {
        if (i) got += ' ';
        got += st.tokens[i].text;
      }
    }
    EXPECT_EQ(got, c.want) << c.text;
  }
}

TEST(GnuLexer, NamesAndOperators) {
  gnu::Lexer lexer("a$b.c_d+.L1<<$t0<>x||y&&!z@", "in.s");
  gnu::Statement st;
  ASSERT_TRUE(lexer.next_statement(st));
  std::vector<std::string> texts;
  for (size_t i = 0; i < st.count; ++i) texts.emplace_back(st.tokens[i].text);
  const std::vector<std::string> want = {"a$b.c_d", "+", ".L1", "<<", "$t0", "<>", "x",
                                         "||",      "y", "&&",  "!",  "z",   "@"};
  EXPECT_EQ(texts, want);
  EXPECT_EQ(st.tokens[st.count - 1].kind, TokenKind::ERROR);
  EXPECT_EQ(st.tokens[0].kind, TokenKind::NAME);
}

// Each name carries the register it spells, found once by the lexer, as
// find_register finds it.
TEST(GnuLexer, NamesCarryTheirRegister) {
  struct Case {
    const char* text;
    gnu::RegisterFile file;
    int number;
    bool numbered;
  };
  using gnu::RegisterFile;
  const Case cases[] = {
      {"$0", RegisterFile::GENERAL, 0, true},   {"$31", RegisterFile::GENERAL, 31, true},
      {"$sp", RegisterFile::GENERAL, 29, false}, {"$fp", RegisterFile::GENERAL, 30, false},
      {"$zero", RegisterFile::GENERAL, 0, false}, {"$ta3", RegisterFile::GENERAL, 15, false},
      {"$f0", RegisterFile::FLOAT, 0, false},   {"$f31", RegisterFile::FLOAT, 31, false},
      {"$01", RegisterFile::NONE, 0, false},    {"$32", RegisterFile::NONE, 0, false},
      {"$f32", RegisterFile::NONE, 0, false},   {"$SP", RegisterFile::NONE, 0, false},
      {"sp", RegisterFile::NONE, 0, false},     {"$", RegisterFile::NONE, 0, false},
  };
  for (const Case& c : cases) {
    gnu::Lexer lexer(c.text, "in.s");
    gnu::Statement st;
    ASSERT_TRUE(lexer.next_statement(st)) << c.text;
    ASSERT_EQ(st.count, 1u) << c.text;
    const gnu::Token& t = st.tokens[0];
    ASSERT_TRUE(t.reg_decided()) << c.text;
    const gnu::Register reg = gnu::unpack_register(t.reg());
    EXPECT_EQ(reg.file, c.file) << c.text;
    EXPECT_EQ(reg.file, gnu::find_register(c.text).file) << c.text;
    if (c.file == RegisterFile::NONE) continue;
    EXPECT_EQ(reg.number, c.number) << c.text;
    EXPECT_EQ(reg.numbered, c.numbered) << c.text;
  }
}

// A two-character operator written as one is a view into the text, where
// its column says; written with blanks between, its text is its spelling.
TEST(GnuLexer, TwoCharacterOperatorsAndTheirText) {
  const std::string text = "a<<b < = c";
  gnu::Lexer lexer(text, "in.s");
  gnu::Statement st;
  ASSERT_TRUE(lexer.next_statement(st));
  ASSERT_EQ(st.count, 5u);
  EXPECT_EQ(st.tokens[1].text, "<<");
  EXPECT_EQ(st.tokens[1].text.data(), text.data() + 1);
  EXPECT_EQ(st.tokens[1].column, 2u);
  EXPECT_EQ(st.tokens[3].text, "<=");
  EXPECT_EQ(st.tokens[3].column, 6u);
}

// The text a run of tokens was read from: the source's bytes from the first
// to the last, blanks included; where an operator written with blanks
// between its characters begins or ends the run (its text is its spelling,
// no part of the source), the tokens' texts joined.
TEST(GnuLexer, TextOfARunOfTokens) {
  // Each source's tokens after its first.
  const struct {
    const char* source;
    const char* text;
  } CASES[] = {
      {"f 1.5e3", "1.5e3"},
      {"f foo bar", "foo bar"},
      {"f a<<b", "a<<b"},
      {"f a < < b", "a < < b"},
      {"f < <.text\xa0.z", "<<.text\xa0.z"},
      {"f x > > ", "x>>"},
      {"f", ""},
  };
  for (const auto& c : CASES) {
    const std::string source = c.source;
    gnu::Lexer lexer(source, "in.s");
    gnu::Statement st;
    ASSERT_TRUE(lexer.next_statement(st)) << c.source;
    EXPECT_EQ(gnu::tokens_text(st.tokens + 1, st.count - 1), c.text) << c.source;
  }
}

// Statements lexed into one store that keeps them: each statement's tokens
// stay where the lexer put them and read as lexed, across the store's blocks
// (a statement cut by a block's end moved whole, one longer than a block
// given room of its own); the last statement given back is the room of the
// next, and the ones before it are left alone.
TEST(GnuLexer, KeptTokensStayWhereTheyWereLexed) {
  std::string text;
  for (int i = 0; i < 12000; ++i) {
    text += "lw $t" + std::to_string(i % 8) + ", " + std::to_string(i) + "($sp)\n";
    if (i == 5000) {  // one statement of more tokens than a block holds
      text += ".byte 0";
      for (int k = 1; k < 20000; ++k) text += ", " + std::to_string(k % 256);
      text += "\n";
    }
  }
  gnu::TokenStore store(true);
  gnu::Lexer lexer(text, "in.s", 1, store);
  std::vector<gnu::Statement> kept;
  for (gnu::Statement st; lexer.next_statement(st);) kept.push_back(st);
  ASSERT_EQ(kept.size(), 12001u);
  for (size_t s = 0, i = 0; s < kept.size(); ++s) {
    const gnu::Statement& st = kept[s];
    if (s == 5001) {
      ASSERT_EQ(st.count, 1u + 2 * 20000 - 1);
      EXPECT_EQ(st.tokens[0].text, ".byte");
      EXPECT_EQ(st.tokens[st.count - 1].number, 19999u % 256);
      continue;
    }
    ASSERT_EQ(st.count, 7u) << s;
    EXPECT_EQ(st.tokens[0].text, "lw") << s;
    EXPECT_EQ(gnu::unpack_register(st.tokens[1].reg()).number, 8 + i % 8) << s;
    EXPECT_EQ(st.tokens[3].number, i) << s;
    EXPECT_EQ(gnu::unpack_register(st.tokens[5].reg()).number, 29) << s;
    EXPECT_EQ(st.line, s + 1) << s;
    ++i;
  }

  gnu::TokenStore reused(true);
  const std::string three = "a 1\nb 2\nc 3\n";
  gnu::Lexer again(three, "in.s", 1, reused);
  gnu::Statement a, b, c;
  ASSERT_TRUE(again.next_statement(a) && again.next_statement(b));
  ASSERT_TRUE(reused.last(b.tokens, b.count));
  EXPECT_FALSE(reused.last(a.tokens, a.count));
  reused.drop_from(b.tokens);
  ASSERT_TRUE(again.next_statement(c));
  EXPECT_EQ(c.tokens, b.tokens);
  EXPECT_EQ(c.tokens[0].text, "c");
  EXPECT_EQ(a.tokens[0].text, "a");
  EXPECT_EQ(a.tokens[1].number, 1u);
}

}  // namespace
