/*
 * Checks instruction encoding end to end: a fixture loads a one-statement text, scans its mnemonic
 * and runs either the sizing or the encoding handler, and tables of cases give the expected word,
 * console text and location. The encoding path writes a real file and reads it back, so a test
 * compares the bytes that reached the output. Pattern filling is tested twice, first against
 * literal results through fill_field, then by using fill_field as the reference for the layout
 * functions and for the rows of the instruction table. The last test takes the scanner-driven
 * encoder as its reference for the one that reads operands in place.
 */
#include "assemble/encoder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "assemble/insn_table.h"
#include "output/stream.h"
#include "source/scanner.h"
#include "support/pattern_reference.h"
#include "support/test_support.h"
#include "symbols/symbol_table.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Statements stand on this line at this address unless a case says otherwise.
constexpr int32_t LINE = 7;
// A multiple of four, so a word may stand here; the failure cases add 1, 2 or 3 to reach a refused
// address.
constexpr int32_t AT = 0x100;

// Fills the middle with zeros up to exactly `length` characters: pad("r", 255, "5") is "r", 253
// zeros and "5", which still reads as register 5. `length` must be at least the sizes of head and
// tail together, because the subtraction is unsigned.
std::string pad(const std::string& head, size_t length, const std::string& tail) {
  std::string text = head;
  text.append(length - head.size() - tail.size(), '0');
  return text.append(tail);
}

// The expected bytes are big-endian whatever the host: 0x00430820 gives 00 43 08 20.
Bytes word_bytes(uint32_t word) {
  return {static_cast<uint8_t>(word >> 24), static_cast<uint8_t>(word >> 16),
          static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)};
}

// Runs the instruction handlers of either pass over a one-statement text.
class Instruction : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep test processes that run side by side from sharing one
    // body file.
    path_ = testing::TempDir() + "encoder_" + std::to_string(::getpid()) + "_" +
            testing::UnitTest::GetInstance()->current_test_info()->name();
    // Branches count from the following word, at AT + 4. L lies 4 bytes past that and encodes as
    // 1, while self lies 4 bytes before it and encodes as -1, the field FFFF.
    append_symbol(t.s.symbols.labels, "L", AT + 8);
    append_symbol(t.s.symbols.labels, "self", AT);
    // One byte past the reach of a branch: the distance from AT + 4 is 32768, and a signed 16-bit
    // displacement ends at 32767.
    append_symbol(t.s.symbols.labels, "far", AT + 4 + 32768);
  }
  // The result of remove is ignored because tests that only size a statement never create the
  // file.
  void TearDown() override { std::remove(path_.c_str()); }

  // Puts the text under the scanner and reads its mnemonic into the token,
  // as the pass loop does before it calls a handler.
  void start(const std::string& text, int32_t location = AT) {
    t.load(text);
    t.s.scan.line_number = LINE;
    t.s.out.location = location;
    // Messages of an earlier statement are dropped here, so t.out() afterwards holds only what the
    // coming handler prints.
    t.s.console.clear_captured();
    // A failed ASSERT leaves only this helper; size and encode still run on after it, with the
    // test already marked as failed.
    ASSERT_EQ(next_token(t.s, t.s.scan.token), TK_WORD);
  }

  // Runs the sizing handler and then emits a word with no stream open, which advances the location
  // without output. The line number handed back by size_instruction goes on to emit_word, so an
  // address error names the line that the handler chose. Any status other than ST_FAIL comes back
  // as ST_DONE.
  Status size(const std::string& text, int32_t location = AT) {
    start(text, location);
    int32_t line = 0;
    if (size_instruction(t.s, line) == ST_FAIL) return ST_FAIL;
    return emit_word(t.s, 0, false, line) == ST_FAIL ? ST_FAIL : ST_DONE;
  }

  // Encodes the statement into a fresh body file; `body` holds what reached it.
  Status encode(const std::string& text, int32_t location = AT) {
    start(text, location);
    EXPECT_TRUE(t.s.out.stream.open(path_));
    uint32_t word = 0;
    Status status = encode_instruction(t.s, word);
    // When encoding fails, the short circuit skips emit_word, so the file stays empty and the
    // location does not move.
    if (status != ST_FAIL &&
        emit_word(t.s, static_cast<int32_t>(word), true, t.s.scan.line_number) == ST_FAIL) {
      status = ST_FAIL;
    }
    // Closing comes before reading, so that buffered bytes are in the file when it is opened
    // again.
    EXPECT_TRUE(t.s.out.stream.close());
    std::ifstream in(path_, std::ios::binary);
    // Stream buffer iterators hand over the raw bytes. Formatted extraction would skip white space
    // and lose, for example, the final 0x20 of 0x00430820.
    body = Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return status;
  }

  // One state serves all the statements of a test: the labels from SetUp and the `extended`
  // setting outlast start(), so a loop over cases must set whatever it needs itself.
  TestState t;
  // Replaced by each encode(); size() leaves it as it was.
  Bytes body;
  std::string path_;
};

struct WordCase {
  const char* name;
  std::string text;
  uint32_t word;
};

// In the first row r2 goes to bit 21, r3 to bit 16 and r1 to bit 11, which with the fixed 0x20
// gives 0x00430820. A plain number in a branch is the displacement itself, so -32768 becomes
// -8192, or E000, whereas a label is measured from the next word. Jump targets are divided by four
// and cut to 26 bits, so $400 and $80000400 both store 0x100. The cache operation keeps five bits:
// 32 becomes 0 and 65535 becomes 31.
const WordCase WORD_CASES[] = {
    {"add", "add r1,r2,r3\n", 0x00430820},
    {"add with blanks", "add r1 r2 r3\n", 0x00430820},
    {"add with quoted operand", "add \"r1\",r2,r3\n", 0x00430820},
    {"addi negative", "addi r1,r2,-1\n", 0x2041FFFF},
    {"beq forward label", "beq r1,r2,L\n", 0x10220001},
    {"bne to itself", "bne r0,r0,self\n", 0x1400FFFF},
    {"bgez displacement", "bgez r3,-32768\n", 0x0461E000},
    {"j", "j $400\n", 0x08000100},
    {"jal drops the high bits", "jal $80000400\n", 0x0C000100},
    {"sll", "sll r1,r2,4\n", 0x00020900},
    {"jalr31", "jalr31 r5\n", 0x00A0F809},
    {"jalr", "jalr r31,r5\n", 0x00A0F809},
    {"lw", "lw r1,-4(r29)\n", 0x8FA1FFFC},
    {"sw", "sw r1,8(r29)\n", 0xAFA10008},
    {"cache", "cache 1,8(r29)\n", 0xBFA10008},
    {"cache drops operation bits", "cache 32,8(r29)\n", 0xBFA00008},
    {"cache keeps low five bits", "cache 65535,(r0)\n", 0xBC1F0000},
    {"break 0", "break 0\n", 0x0000000D},
    {"break widest", "break 1048575\n", 0x03FFFFCD},
    {"teq code", "teq r1,r2,1023\n", 0x0022FFF4},
    {"nop", "nop\n", 0x00000000},
    {"sync", "sync\n", 0x0000000F},
    {"eret", "eret\n", 0x42000018},
    {"cop1 0", "cop1 0\n", 0x46000000},
    {"cop1 1", "cop1 1\n", 0x46000001},
    {"cop0 0", "cop0 0\n", 0x42000000},
    {"cop2 widest", "cop2 33554431\n", 0x4BFFFFFF},
    {"lui", "lui r4,$FFFF\n", 0x3C04FFFF},
    {"comment after the operands", "nop ; comment\n", 0x00000000},
    {"last line nop", "nop", 0x00000000},
    {"last line add", "add r1,r2,r3", 0x00430820},
    {"last line with comment", "nop ; comment", 0x00000000},
    {"operand of 255 characters", "add " + pad("r", 255, "5") + ",r2,r3\n", 0x00432820},
};

// Both passes must move the location by the same four bytes, since labels are placed in one and
// used in the other.
TEST_F(Instruction, SizesAndEncodes) {
  for (const auto& c : WORD_CASES) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(size(c.text), ST_DONE);
    EXPECT_EQ(t.s.out.location, AT + 4);
    EXPECT_EQ(t.out(), "");

    ASSERT_EQ(encode(c.text), ST_DONE);
    EXPECT_EQ(body, word_bytes(c.word));
    EXPECT_EQ(t.s.out.location, AT + 4);
    EXPECT_EQ(t.out(), "");
    // Exactly the operands are read: the end of the line is left for the loop.
    char rest[TOKEN_SIZE];
    // Either token is accepted because some of the cases end without a newline.
    Token after = next_token(t.s, rest);
    EXPECT_TRUE(after == TK_EOL || after == TK_EOF) << after;
  }
}

struct FailCase {
  const char* name;
  std::string text;
  int32_t location;
  // The whole console text, compared exactly, so an additional message fails the case too.
  const char* out;
};

// A std::string, unlike the constants below it, so that the failure table can join literals to it
// with +. It must stay above that table, since objects in one source file are initialized in order
// of definition.
const std::string PREFIX = "\ntest.asm: ";
const char* const TOO_FEW = "\ntest.asm: Error in line 7 : Too few parameters!";
const char* const TOO_MANY = "\ntest.asm: Error in line 7 : Too many parameters!";
const char* const ODD = "\ntest.asm: Error in line 7 : Word on word-odd address. Use .align4!";

// The 256-character operand is one longer than the widest accepted in WORD_CASES, and the two
// together pin the limit. Offsets 1, 2 and 3 cover the three ways an address can miss a word
// boundary.
const FailCase SIZE_FAILURES[] = {
    {"too few", "add r1,r2\n", AT, TOO_FEW},
    {"too few with comment", "add r1,r2 ; comment\n", AT, TOO_FEW},
    {"too few at the end of the text", "add r1,r2", AT, TOO_FEW},
    {"break without code", "break\n", AT, TOO_FEW},
    {"too many", "add r1,r2,r3,r4\n", AT, TOO_MANY},
    {"nop with operand", "nop r1\n", AT, TOO_MANY},
    {"a string counts as an operand", "nop \"x\"\n", AT, TOO_MANY},
    {"scanner failure only", "add r1,r2,\"r3\n", AT, "\ntest.asm: Newline in constant in line 7!"},
    {"operand of 256 characters", "add r1,r2," + pad("", 256, "3") + "\n", AT,
     "\ntest.asm: Error in line 7 : Token too long!"},
    {"odd location", "nop\n", AT + 1, ODD},
    {"half-word location with comment", "add r1,r2,r3 ; c\n", AT + 2, ODD},
    {"odd location at the end of the text", "nop", AT + 3, ODD},
    {"odd location, comment ends the text", "nop ; c", AT + 3, ODD},
};

TEST_F(Instruction, SizeFailures) {
  for (const auto& c : SIZE_FAILURES) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(size(c.text, c.location), ST_FAIL);
    EXPECT_EQ(t.out(), c.out);
    // A refused statement must take no space, or later addresses would shift.
    EXPECT_EQ(t.s.out.location, c.location);
  }
}

// A shorter form of a mnemonic that ends the text names the statement's own
// line, as the full form does.
TEST_F(Instruction, ShortFormsEndingTheTextNameTheirLine) {
  t.s.extended = true;
  for (const char* text : {"syscall", "jalr r5", "teq r1,r2 ; c", "break\n"}) {
    SCOPED_TRACE(text);
    // The statements are well formed, so the misaligned address is what makes them fail, and the
    // message shows which line number sizing passed on after looking ahead for operands.
    EXPECT_EQ(size(text, AT + 3), ST_FAIL);
    EXPECT_EQ(t.out(), ODD);
  }
}

struct EncodeFailCase {
  const char* name;
  std::string text;
  int32_t location;
  std::string out;
  // "\n" stands for the end-of-line token, an empty string means the following token is not
  // checked, and other text must be the next word.
  const char* next;  // the token the scanner gives after the failure
};

// Operands are read and checked one at a time: with r32 in front, r2 is still waiting in the
// scanner. An unbalanced parenthesis prints two messages, the evaluator's and then the one naming
// the parameter.
const EncodeFailCase ENCODE_FAILURES[] = {
    {"third register", "add r1,r2,r99\n", AT,
     PREFIX + "Error in line 7 : Par3 >r99< not of required size/type", "\n"},
    {"first register, later ones unread", "add r32,r2,r3\n", AT,
     PREFIX + "Error in line 7 : Par1 >r32< not of required size/type", "r2"},
    {"quoted text shown without quotes", "add r1,r2,\"r99\"\n", AT,
     PREFIX + "Error in line 7 : Par3 >r99< not of required size/type", "\n"},
    {"prefix shown as written", "addi r1,r2,#70000\n", AT,
     PREFIX + "Error in line 7 : Par3 >#70000< not of required size/type", "\n"},
    {"memory operand", "lw r1,8(r32)\n", AT,
     PREFIX + "Error in line 7 : Par2 >8(r32)< not of required size/type", "\n"},
    {"branch out of reach", "beq r1,r2,far\n", AT,
     PREFIX + "Error in line 7 : Par3 >far< not of required size/type", "\n"},
    {"evaluator speaks first", "add r1,r2,(1+2\n", AT,
     PREFIX + "Parathensis Error in line 7!" + PREFIX +
         "Error in line 7 : Par3 >(1+2< not of required size/type", "\n"},
    {"line ends early", "add r1,r2\n", AT, TOO_FEW, ""},
    {"text ends early", "add r1,r2", AT, "", ""},
    {"odd location", "nop\n", AT + 2, ODD, "\n"},
};

TEST_F(Instruction, EncodeFailures) {
  for (const auto& c : ENCODE_FAILURES) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(encode(c.text, c.location), ST_FAIL);
    EXPECT_EQ(t.out(), c.out);
    EXPECT_EQ(t.s.out.location, c.location);
    // No part of a word may reach the file when the statement is refused.
    EXPECT_EQ(body, Bytes{});
    char rest[TOKEN_SIZE];
    Token after = next_token(t.s, rest);
    if (std::strcmp(c.next, "\n") == 0) {
      EXPECT_EQ(after, TK_EOL);
    } else if (*c.next != '\0') {
      ASSERT_EQ(after, TK_WORD);
      EXPECT_STREQ(rest, c.next);
    }
  }
}

TEST_F(Instruction, WordNeverComesFromSymbols) {
  // The filled pattern of each statement, as a name: a constant so named
  // must not change the word.
  append_symbol(t.s.symbols.constants, "00000000000000000000000000000000", 5);
  // This name is 0x00430820 in binary, the word of the add below. Were the filled pattern looked
  // up as a symbol, that add would encode as 0, and the nop as 5.
  append_symbol(t.s.symbols.constants, "00000000010000110000100000100000", 0);
  ASSERT_EQ(encode("nop\n"), ST_DONE);
  EXPECT_EQ(body, word_bytes(0));
  ASSERT_EQ(encode("add r1,r2,r3\n"), ST_DONE);
  EXPECT_EQ(body, word_bytes(0x00430820));
}

// Statements of the extended language: its own mnemonics, and the forms of
// default mnemonics with fewer operands, which the default language refuses.
struct ExtendedCase {
  const char* name;
  std::string text;
  std::optional<uint32_t> word;  // nullopt: sizing fails with `out`
  std::string out;
  // An empty string here does not mean silent output: it skips the check without the extended
  // language, either because the statement is valid there too or because its mnemonic is not under
  // test there.
  std::string without = TOO_FEW;  // what sizing prints without --extended
};

// An omitted code is 0, so plain syscall gives 0x0C while syscall 5 adds 5 shifted left by six,
// 0x140, for 0x14C. jalr with one register links to r31 and so matches the two-register form.
const ExtendedCase EXTENDED_CASES[] = {
    {"syscall without code", "syscall\n", 0x0000000C, ""},
    {"syscall at the end of the text", "syscall", 0x0000000C, ""},
    {"break without code, a comment after it", "break ; c\n", 0x0000000D, ""},
    {"teq with two registers", "teq r1,r2\n", 0x00220034, ""},
    {"tltu with two registers", "tltu a0,a1\n", 0x00850033, ""},
    {"jalr with one register", "jalr r5\n", 0x00A0F809, ""},
    {"jalr with both registers", "jalr r31,r5\n", 0x00A0F809, "", ""},
    {"syscall with its code", "syscall 5\n", 0x0000014C, "", ""},
    {"add.s", "add.s f1,f3,f5\n", 0x46051840, "", ""},
    {"round.w.s, nine letters", "round.w.s f1,f3\n", 0x4600184C, "", ""},
    {"c.ngle.d", "c.ngle.d f31,f0\n", 0x4620F839, "", ""},
    {"teq with one register", "teq r1\n", std::nullopt, TOO_FEW},
    {"jalr with three registers", "jalr r1,r2,r3\n", std::nullopt, TOO_MANY, TOO_MANY},
    {"syscall with two codes", "syscall 1,2\n", std::nullopt, TOO_MANY, TOO_MANY},
    {"add.s with two registers", "add.s f1,f2\n", std::nullopt, TOO_FEW, ""},
    {"c.eq.s with three registers", "c.eq.s f1,f2,f3\n", std::nullopt, TOO_MANY, ""},
};

TEST_F(Instruction, ExtendedLanguageSizesAndEncodes) {
  for (const auto& c : EXTENDED_CASES) {
    SCOPED_TRACE(c.name);
    // Set anew for each case, because the previous round leaves it true.
    t.s.extended = false;
    if (!c.without.empty()) {
      EXPECT_EQ(size(c.text), ST_FAIL);
      EXPECT_EQ(t.out(), c.without);
    }
    t.s.extended = true;
    if (!c.word) {
      EXPECT_EQ(size(c.text), ST_FAIL);
      EXPECT_EQ(t.out(), c.out);
      // Nothing is left to encode for a statement that sizing refuses.
      continue;
    }
    ASSERT_EQ(size(c.text), ST_DONE) << t.out();
    EXPECT_EQ(t.s.out.location, AT + 4);
    ASSERT_EQ(encode(c.text), ST_DONE) << t.out();
    EXPECT_EQ(body, word_bytes(*c.word));
    EXPECT_EQ(t.out(), "");
    // The operands read ahead to choose the form are read again: the end of
    // the line is left for the loop.
    char rest[TOKEN_SIZE];
    Token after = next_token(t.s, rest);
    EXPECT_TRUE(after == TK_EOL || after == TK_EOF) << after;
  }
}

TEST_F(Instruction, ExtendedLanguageNamesTheBadOperand) {
  t.s.extended = true;
  EXPECT_EQ(encode("add.s f1,f32,f3\n"), ST_FAIL);
  EXPECT_EQ(t.out(), PREFIX + "Error in line 7 : Par2 >f32< not of required size/type");
  EXPECT_EQ(encode("teq r1,f2\n"), ST_FAIL);
  EXPECT_EQ(t.out(), PREFIX + "Error in line 7 : Par2 >f2< not of required size/type");
}

struct FillCase {
  const char* name;
  const char* text;
  char letter;
  int32_t value;
  const char* result;
};

// The lowest bit goes to the rightmost letter and the rest follow leftward, skipping other
// characters: 6 in four letters is 0110, which the split field shows as 01 and 10. Surplus high
// bits are lost, so 0x12345 in sixteen letters leaves 0x2345, and 32 in five letters leaves 00000.
const FillCase FILL_CASES[] = {
    {"minus one fills the field with ones", "%0000000000000000aaaaaaaaaaaaaaaa", 'a', -1,
     "%00000000000000001111111111111111"},
    {"bits beyond the field are dropped", "%0000000000000000aaaaaaaaaaaaaaaa", 'a', 0x12345,
     "%00000000000000000010001101000101"},
    {"a sign beyond the value's width", "%aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 'a', -2,
     "%11111111111111111111111111111110"},
    {"other letters stay", "%101111BBBBBaaaaabbbbbbbbbbbbbbbb", 'a', 32,
     "%101111BBBBB00000bbbbbbbbbbbbbbbb"},
    {"letters apart from one another", "%a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1", 'a', -2,
     "%11111111111111111111111111111101"},
    {"letters around others", "%bbaabbaa000000000000000000000000", 'a', 6,
     "%bb01bb10000000000000000000000000"},
    {"an absent letter changes nothing", "%00000000000000000000000000000000", 'c', -1,
     "%00000000000000000000000000000000"},
};

TEST(FillField, WritesTheValueIntoItsLetters) {
  for (const auto& c : FILL_CASES) {
    SCOPED_TRACE(c.name);
    // Room for "%", 32 digits and the terminating zero, with nothing to spare.
    char text[34];
    std::strcpy(text, c.text);
    fill_field(text, c.letter, c.value);
    EXPECT_STREQ(text, c.result);
  }
}

TEST(FillField, FilledTextReadsAsBinary) {
  EXPECT_EQ(read_pattern_word("%10000000000000000000000000000001"), 0x80000001u);
  EXPECT_EQ(read_pattern_word("%00000000010000110000100000100000"), 0x00430820u);
}

// The values sit at field limits, such as 31 and 32 around a five-bit field, at the ends of the
// 32-bit range, and in alternating bits that expose a field shifted by one.
const int32_t FIELD_VALUES[] = {0,          1,          -1,         5,          31,
                                32,         -32768,     0xFFFF,     0x12345678, INT32_MIN,
                                INT32_MAX,  0x3FFFFFF,  0x55555555, -0x2AAAAAAB};

// The word of a pattern through fill_field, each letter given its value.
uint32_t filled_word(const char* pattern, const int32_t (&lower)[3], const int32_t (&upper)[3]) {
  // Table patterns hold the 32 characters alone, while fill_field and read_pattern_word work on
  // text with "%" in front.
  char text[34] = "%";
  std::strcpy(text + 1, pattern);
  for (int i = 0; i < 3; ++i) {
    fill_field(text, static_cast<char>('a' + i), lower[i]);
    fill_field(text, static_cast<char>('A' + i), upper[i]);
  }
  return read_pattern_word(text);
}

// Builds the same word by arithmetic: the fixed bits, with each planned field OR-ed in. OR is
// enough because a pattern position holds a single character, so two letters never claim the same
// bit.
uint32_t layout_word(const char* pattern, const int32_t (&lower)[3], const int32_t (&upper)[3]) {
  PatternLayout layout = layout_pattern(pattern);
  uint32_t word = layout.fixed;
  for (int i = 0; i < 3; ++i) {
    word |= place_field(plan_field(layout.lower[i]), lower[i]) |
            place_field(plan_field(layout.upper[i]), upper[i]);
  }
  return word;
}

TEST(PatternLayout, AgreesWithFillFieldOnEveryRow) {
  const int n = static_cast<int>(std::size(FIELD_VALUES));
  for (int row = 0; row < INSN_ROWS; ++row) {
    const char* pattern = insn_rows()[row].pattern;
    SCOPED_TRACE(insn_rows()[row].mnemonic);
    for (int k = 0; k < n; ++k) {
      // The six letters take six consecutive values, wrapping at the end: in the last round, k =
      // 13, a gets the last value and b the first. Over all the rounds each letter meets each
      // value.
      const int32_t lower[3] = {FIELD_VALUES[k], FIELD_VALUES[(k + 1) % n],
                                FIELD_VALUES[(k + 2) % n]};
      const int32_t upper[3] = {FIELD_VALUES[(k + 3) % n], FIELD_VALUES[(k + 4) % n],
                                FIELD_VALUES[(k + 5) % n]};
      ASSERT_EQ(layout_word(pattern, lower, upper), filled_word(pattern, lower, upper)) << k;
    }
  }
}

// Fields at the edges of the word, of the widest and the narrowest size.
TEST(PatternLayout, AgreesWithFillFieldOnEdgeFields) {
  // In turn: a single field of 32 bits, one bit at the bottom, six fields that leave no fixed bit,
  // and one bit at the top.
  const char* const patterns[] = {
      "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
      "0000000000000000000000000000000a",
      "bbbbbaaaaaBBBBBAAAAAccccccCCCCCC",
      "c0000000000000000000000000000000",
  };
  for (const char* pattern : patterns) {
    SCOPED_TRACE(pattern);
    for (int32_t v : FIELD_VALUES) {
      const int32_t lower[3] = {v, ~v, v ^ 0x0F0F};
      // Negated as unsigned because INT32_MIN has no positive counterpart; there the result is the
      // same bit pattern again.
      const int32_t upper[3] = {static_cast<int32_t>(0u - static_cast<uint32_t>(v)), v >> 3, v << 2};
      ASSERT_EQ(layout_word(pattern, lower, upper), filled_word(pattern, lower, upper)) << v;
    }
  }
}

// Operand texts of each kind with the values they stand for in the word.
struct Sample {
  const char* text;
  int32_t value;  // for a memory operand: the offset
  // The base register of a memory operand, which fills the capital letter; zero for the other
  // kinds.
  int32_t base;
};

// Values are given as the field stores them, after scaling: the relative text 32767 becomes 8191,
// and the target $FFFFFFFF becomes 0x3FFFFFF, its upper 26 bits after the shift and cut. A memory
// operand may leave out its offset, which then counts as 0.
std::vector<Sample> samples_of(int kind) {
  switch (kind) {
    case OP_REGISTER: return {{"r0", 0, 0}, {"r31", 31, 0}, {"17", 17, 0}};
    case OP_FPU_REGISTER: return {{"31", 31, 0}, {"r0", 0, 0}, {"r17", 17, 0}};
    case OP_RELATIVE: return {{"-32768", -8192, 0}, {"32767", 8191, 0}, {"-4", -1, 0}};
    case OP_IMMEDIATE: return {{"-32768", -32768, 0}, {"65535", 65535, 0}, {"#-1", -1, 0}};
    case OP_CODE20: return {{"0", 0, 0}, {"1048575", 1048575, 0}, {"#699050", 699050, 0}};
    case OP_UNSIGNED16: return {{"65535", 65535, 0}, {"32", 32, 0}, {"#21", 21, 0}};
    case OP_SHIFT: return {{"0", 0, 0}, {"31", 31, 0}, {"#17", 17, 0}};
    case OP_TARGET: return {{"$FFFFFFFF", 0x3FFFFFF, 0}, {"$80000400", 0x100, 0}, {"0", 0, 0}};
    case OP_BASE_OFFSET: return {{"-32768(r31)", -32768, 31}, {"32767(0)", 32767, 0}, {"(r17)", 0, 17}};
    case OP_CODE10: return {{"0", 0, 0}, {"1023", 1023, 0}, {"#341", 341, 0}};
    case OP_CODE25: return {{"0", 0, 0}, {"33554431", 33554431, 0}, {"#11184810", 11184810, 0}};
    // The caller indexes the result modulo 3, so an operand kind used in the table needs exactly
    // this many samples above; an empty list would be read out of bounds.
    default: return {};
  }
}

// The rows of the extended language are read with it, the others without.
TEST_F(Instruction, EveryRowEncodesAsFillFieldFills) {
  for (int row = 0; row < INSN_ROWS; ++row) {
    const InsnEntry& entry = insn_rows()[row];
    // Rows from INSN_COUNT onward belong to the extended language.
    t.s.extended = row >= INSN_COUNT;
    for (int k = 0; k < 3; ++k) {
      std::string text = entry.mnemonic;
      int32_t lower[3] = {}, upper[3] = {};
      for (int i = 0; i < entry.operand_count; ++i) {
        // Three rounds bring each operand through its three samples, and neighbours differ within
        // a round: for k = 1 the operands take samples 1, 2 and 0.
        const Sample sample = samples_of(entry.operand_kind[i])[(k + i) % 3];
        text += i == 0 ? ' ' : ',';
        text += sample.text;
        // Operand i fills the i-th small letter, and its base the i-th capital. In a load, the
        // second operand therefore supplies both b and B; letters missing from the pattern are
        // ignored.
        lower[i] = sample.value;
        upper[i] = sample.base;
      }
      SCOPED_TRACE(text);
      ASSERT_EQ(encode(text + "\n"), ST_DONE) << t.out();
      EXPECT_EQ(body, word_bytes(filled_word(entry.pattern, lower, upper)));
    }
  }
}

}  // namespace

namespace {

// An instruction with its operand texts, as a line of the work text holds
// it: the operands are taken where they stand, each followed by the rest of
// the line, and must give the word and the messages their tokens give.
struct InPlaceCase {
  std::string mnemonic;
  std::vector<std::string> operands;
};

// No expected results are listed, since the token path supplies them. Accepted and refused
// operands are mixed, among them expressions, text trailing a closing parenthesis and a division
// by zero.
const InPlaceCase IN_PLACE_CASES[] = {
    {"add", {"r1", "r2", "r3"}},      {"add", {"r1", "r2", "r99"}},
    {"add", {"r32", "r2", "r3"}},     {"addi", {"r1", "r2", "#70000"}},
    {"addi", {"r1", "r2", "L-self"}}, {"addi", {"r1", "r2", "(1+2"}},
    {"lw", {"r1", "8(r29)"}},         {"lw", {"r1", "8(r32)"}},
    {"lw", {"r1", "L-self(r3)x"}},    {"sw", {"r1", "(r2)"}},
    {"beq", {"r1", "r2", "L"}},       {"beq", {"r1", "r2", "far"}},
    {"bgez", {"r3", "-32768"}},       {"j", {"$400"}},
    {"jal", {"L+4"}},                 {"sll", {"r1", "r2", "4/0"}},
    {"nop", {}},                      {"break", {"1048576"}},
};

TEST_F(Instruction, OperandsWhereTheyStandEncodeAsTheirTokens) {
  for (const InPlaceCase& c : IN_PLACE_CASES) {
    std::string line = c.mnemonic;
    std::vector<uint8_t> starts;
    std::vector<uint8_t> lengths;
    for (size_t i = 0; i < c.operands.size(); ++i) {
      line += i == 0 ? " " : ",";
      // Taken after the separator is appended, so it is the offset of the operand's first
      // character. Offsets and lengths are held in bytes, which limits a case line to 255
      // characters.
      starts.push_back(static_cast<uint8_t>(line.size()));
      lengths.push_back(static_cast<uint8_t>(c.operands[i].size()));
      line += c.operands[i];
    }
    SCOPED_TRACE(line);
    // Absent operands get offset 0 and length 0, so three entries exist even for nop, whose
    // vectors would otherwise be empty.
    starts.resize(3);
    lengths.resize(3);
    uint32_t token_word = 0;
    start(line + " ; more,r5(r6)\n");
    // The case 4/0 sets this flag, and once set it makes the evaluator print more messages.
    // Clearing it before both runs lets them start alike.
    t.s.symbols.div_zero_seen = false;
    const Status by_tokens = encode_instruction(t.s, token_word);
    // Saved now because the second start() clears the captured console.
    const std::string token_out = t.out();

    // The text stays readable 64 bytes past each operand.
    const std::string padded = line + " ; more,r5(r6)\n" + std::string(64, '\0');
    uint32_t word = 0;
    // Resets the location and puts the mnemonic back into the token for find_insn; the operands
    // come from `padded`, not from this text.
    start(line + "\n");
    t.s.symbols.div_zero_seen = false;
    const int row = find_insn(t.s.scan.token);
    // Stops before a negative row, meaning an unknown mnemonic, could be used as an index.
    ASSERT_GE(row, 0);
    const Status in_place =
        encode_instruction_at(t.s, row, padded.data(), starts.data(), lengths.data(), word);
    EXPECT_EQ(in_place, by_tokens);
    EXPECT_EQ(t.out(), token_out);
    // After a failure only the status and the messages are compared, as no word was produced.
    if (by_tokens != ST_FAIL) {
      EXPECT_EQ(word, token_word);
    }
  }
}

}  // namespace
