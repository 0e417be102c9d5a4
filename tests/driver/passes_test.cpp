#include "driver/passes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "support/test_support.h"

namespace {

// Pass 2 over the text held as the work text, as a run holds it: the
// records it kept.
std::vector<StatementRecord> records_of(TestState& t, const std::string& text,
                                        bool extended = false) {
  t.s.extended = extended;
  TextBuffer work_text;
  EXPECT_TRUE(work_text.resize(text.size()));
  std::memcpy(work_text.data(), text.data(), text.size());
  t.s.work_file.hand_on(std::move(work_text), true);
  PassRecords records;
  EXPECT_EQ(run_pass2(t.s, records, t.s.work_file.text().c_str()), ST_DONE) << t.out();
  EXPECT_EQ(records.text, t.s.work_file.text().c_str());
  return records.statements;
}

struct Kept {
  StatementKind kind;
  const char* first_word;  // the text from `at` to the operands
  uint32_t bytes;
  bool words;  // taken whole by the look-ahead
};

constexpr uint32_t NO_SIZE = StatementRecord::NO_SIZE;

// Every kind of statement: where its operands begin and how far pass 2
// moved the location counter over it.
TEST(StatementRecords, HoldEveryStatementsOperandsAndSize) {
  const std::string text =
      " nop\n"
      "lbl: .byte 1,2,3\n"
      ".align4\n"
      "x equ 5\n"
      "\t.word 1,2 ; two\n"
      ".hword 1\n"
      ".align8\n"
      ".block 5 0\n"
      ".align2\n"
      ".org 100\n"
      "  add r1,r2," + std::string(60, '1') + "\n"
      ".org 4\n"
      "unknown word\n"
      ".nochangebytes\n"
      ".romname \"name\"\n"
      ".v64header\n"
      "li r1,5\n"
      "li r2,later\n"
      "la r3,5 ; far\n"
      "b lbl\n"
      "later: .wantsize 128\n"
      ".wantsize $30000\n"
      + std::string(70000, ' ') + ".hword 7\n";
  const Kept expected[] = {
      {SK_INSTRUCTION, " nop", 4, true},
      {SK_LABEL, "lbl:", 0, false},
      {SK_BYTE, " .byte", 3, false},
      {SK_ALIGN4, ".align4", 1, false},
      {SK_EQU, "x", 0, false},
      {SK_WORD, "\t.word", 8, false},
      {SK_HWORD, ".hword", 2, false},
      {SK_ALIGN8, ".align8", 6, false},
      {SK_BLOCK, ".block", 5, false},
      {SK_ALIGN2, ".align2", 1, false},
      {SK_ORG, ".org", 70, false},
      {SK_INSTRUCTION, "  add", 4, false},
      {SK_ORG, ".org", NO_SIZE, false},
      {SK_UNKNOWN, "unknown", 0, false},
      {SK_NOCHANGEBYTES, ".nochangebytes", 0, false},
      {SK_ROMNAME, ".romname", 0, false},
      {SK_V64HEADER, ".v64header", 0, false},
      {SK_PSEUDO, "li", 4, false},
      {SK_PSEUDO, "li", 8, false},
      {SK_PSEUDO, "la", 8, false},
      {SK_PSEUDO, "b", 4, false},
      {SK_LABEL, "later:", 0, false},
      {SK_WANTSIZE, " .wantsize", 6, false},
      // A size beyond 16 bits, and operands that lie further from where the
      // scanner stood (70000 blanks before the word) than 16 bits reach:
      // their offset is 0.
      {SK_WANTSIZE, ".wantsize", 0x30000 - 128, false},
      {SK_HWORD, "", 2, false},
  };
  TestState t;
  const std::vector<StatementRecord> records = records_of(t, text, true);
  ASSERT_EQ(records.size(), std::size(expected));
  for (size_t i = 0; i < records.size(); ++i) {
    const StatementRecord& r = records[i];
    const Kept& e = expected[i];
    SCOPED_TRACE(e.first_word);
    EXPECT_EQ(r.kind, e.kind);
    EXPECT_EQ(text.substr(r.at, r.operands()), e.first_word);
    EXPECT_EQ(r.bytes(), e.bytes);
    EXPECT_EQ(r.has_words(), e.words);
  }
}

// An instruction alone on its line keeps its operand words, which begin
// where the record's operands do.
TEST(StatementRecords, LineInstructionKeepsItsWords) {
  const std::string text = "loop: addiu r1, r1, -1 ; count\n bne r1, r0, loop\n";
  TestState t;
  const std::vector<StatementRecord> records = records_of(t, text);
  ASSERT_EQ(records.size(), 3u);
  const StatementRecord& add = records[1];
  ASSERT_TRUE(add.has_words());
  const std::string operands[] = {"r1", "r1", "-1"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(text.substr(add.at + add.start[i + 1], add.length[i + 1]), operands[i]);
  }
  EXPECT_EQ(text.substr(add.at, add.operands()), " addiu");
  EXPECT_EQ(text[add.at + add.stop], ';');
  EXPECT_EQ(text.substr(add.at + add.next, 4), " bne");
  const StatementRecord& bne = records[2];
  ASSERT_TRUE(bne.has_words());
  EXPECT_EQ(text.substr(bne.at + bne.next), "");
  EXPECT_EQ(bne.bytes(), 4u);
}

// li keeps one word only for a value whose every name is known where
// pass 2 meets it; a name that may still be defined below takes two.
TEST(StatementRecords, LiIsSizedByWhatIsKnown) {
  struct Case {
    const char* value;
    uint32_t bytes;
  };
  const Case cases[] = {
      {"0", 4},         {"-1", 4},       {"32767", 4},   {"32768", 4},  {"65535", 4},
      {"65536", 4},     {"$12340000", 4}, {"$12345678", 8}, {"-32769", 8}, {"#5", 4},
      {"above", 4},     {"above+$10000", 4}, {"k", 4},    {"k*$10001", 8}, {"below", 8},
      {"c", 8},         {"1/0", 8},      {"(1+2", 8},
  };
  for (const Case& c : cases) {
    TestState t;
    const std::string text = "k equ 3\nabove: li r1," + std::string(c.value) + "\nbelow: nop\n";
    const std::vector<StatementRecord> records = records_of(t, text, true);
    ASSERT_EQ(records.size(), 5u) << c.value;
    EXPECT_EQ(records[2].kind, SK_PSEUDO) << c.value;
    EXPECT_EQ(records[2].bytes(), c.bytes) << c.value;
    EXPECT_EQ(t.out(), "") << c.value << ": pass 2 prints nothing for li's value";
  }
}

// What pass 3 walks after pass 2 has walked the work text: that text, with
// the records pass 2 kept; the same bytes loaded again as the work text, for
// which no record holds; or a copy from elsewhere, not padded for the scanner.
enum class Pass3Text { KEPT, RELOADED, ELSEWHERE };

TextBuffer buffer_of(const std::string& text) {
  TextBuffer buffer;
  EXPECT_TRUE(buffer.resize(text.size()));
  std::memcpy(buffer.data(), text.data(), text.size());
  return buffer;
}

// The bytes pass 3 writes.
std::string pass3_image(const std::string& text, Pass3Text over) {
  TestState t;
  t.s.work_file.hand_on(buffer_of(text), true);
  PassRecords records;
  EXPECT_EQ(run_pass2(t.s, records, t.s.work_file.text().c_str()), ST_DONE) << t.out();
  const std::string path =
      (std::filesystem::path(testing::TempDir()) / "quillon-pass3-image.bin").string();
  EXPECT_TRUE(t.s.out.stream.open(path));
  if (over == Pass3Text::RELOADED) t.s.work_file.hand_on(buffer_of(text), true);
  const std::string copy = text;
  const char* walked = over == Pass3Text::ELSEWHERE ? copy.c_str() : t.s.work_file.text().c_str();
  EXPECT_NE(run_pass3(t.s, records, walked), ST_FAIL) << t.out();
  EXPECT_TRUE(t.s.out.stream.close());
  EXPECT_EQ(t.out(), "");
  std::ifstream in(path, std::ios::binary);
  std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(path);
  return image;
}

// Pass 3 over a text that pass 2 kept no records for reads each instruction
// line afresh and writes the words that the records give.
TEST(Pass3, TextWithoutRecordsIsEncodedAsTheWorkText) {
  const std::string text =
      "loop: addiu r1, r1, -1 ; count\n bne r1, r0, loop\n nop\n jr r31\n lui r2, $1234\n";
  const std::string kept = pass3_image(text, Pass3Text::KEPT);
  EXPECT_EQ(kept.size(), 20u);
  EXPECT_EQ(pass3_image(text, Pass3Text::RELOADED), kept) << "loaded again";
  EXPECT_EQ(pass3_image(text, Pass3Text::ELSEWHERE), kept) << "from elsewhere";
}

}  // namespace
