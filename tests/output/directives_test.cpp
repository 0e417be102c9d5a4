#include "output/directives.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;
// Messages begin with a newline and the source name, so this prefix goes before the expected
// texts.
const std::string P = "\ntest.asm: ";

// One directive with the rest of its line under the cursor (the pass loop
// has read the keyword), run with the body stream open.
struct Case {
  const char* name;
  Status (*run)(AsmState&);
  std::string text;
  Status result;  // ST_FAIL, or the status of success
  Bytes body;     // what reaches the body file
  // Can exceed the size of body: counting writes nothing, and in exchanged order an odd last byte
  // is counted but held back.
  int32_t count;  // bytes counted
  std::string out;
};

// Case holds a plain function pointer taking only the state, so these wrappers fix the flag: false
// counts, true writes.
Status byte2(AsmState& s) { return dir_byte(s, false); }
Status byte3(AsmState& s) { return dir_byte(s, true); }
Status block2(AsmState& s) { return dir_block(s, false); }
Status block3(AsmState& s) { return dir_block(s, true); }
Status want2(AsmState& s) { return dir_wantsize(s, false); }
Status want3(AsmState& s) { return dir_wantsize(s, true); }

class Directive : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run at the same time out of each other's
    // files.
    dir_ = std::filesystem::path(testing::TempDir()) /
           ("directives_" + std::to_string(::getpid()) + "_" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string at(const char* name) const { return (dir_ / name).string(); }

  // Runs the case in a fresh state and checks everything it says.
  void check(const Case& c, int16_t keep = 1, int32_t location = 0) {
    SCOPED_TRACE(c.name);
    TestState t(c.text);
    t.s.out.big_endian = keep;
    t.s.out.location = location;
    t.s.out.bytes_written = location;
    const std::string body = at("body");
    ASSERT_TRUE(t.s.out.stream.open(body));
    Status st = c.run(t.s);
    ASSERT_TRUE(t.s.out.stream.close());
    EXPECT_EQ(st, c.result);
    EXPECT_EQ(t.out(), c.out);
    EXPECT_EQ(t.s.out.bytes_written - location, c.count);
    std::ifstream in(body, std::ios::binary);
    EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
              c.body);
  }

  std::filesystem::path dir_;
};

// A value may lie from -128 to 255, and what precedes a bad value stays written. In "expression",
// $10+2*3 is 16+6 = 22 = 0x16, so multiplication binds first. An unknown name is an error when
// writing but counts one byte when counting, as it may be defined further down: 1 + 2 for "xy" + 1
// = 4.
TEST_F(Directive, Byte) {
  const Case cases[] = {
      {"string and values", byte3, " \"AB\" 0 -1\n", ST_OK, {0x41, 0x42, 0x00, 0xFF}, 4, ""},
      {"limits", byte3, " 255,-128", ST_OK, {0xFF, 0x80}, 2, ""},
      {"expression", byte3, " $10+2*3 %101", ST_OK, {0x16, 0x05}, 2, ""},
      {"no values", byte3, " ; nothing\nnop", ST_OK, {}, 0, ""},
      {"string bytes are raw", byte3, " \"\xE9\xFF\"", ST_OK, {0xE9, 0xFF}, 2, ""},
      {"overflow keeps what came before", byte3, " \"A\" 256\n", ST_FAIL, {0x41}, 1,
       P + "Error! Overflow at line 1!"},
      {"overflow below", byte3, " -129", ST_FAIL, {}, 0, P + "Error! Overflow at line 1!"},
      {"overflow in counting", byte2, " 256\n", ST_FAIL, {}, 0, P + "Error! Overflow at line 1!"},
      {"illegal value", byte3, " 1 nolabel 2\n", ST_FAIL, {0x01}, 1,
       P + "Illegal Parameter in line 1!"},
      {"unknown value counts one byte", byte2, " nolabel \"xy\" 3\n", ST_OK, {}, 4, ""},
      {"unterminated string", byte3, " 1 \"ab\n", ST_FAIL, {0x01}, 1,
       P + "Newline in constant in line 1!"},
  };
  for (const auto& c : cases) check(c);
}

TEST_F(Directive, ByteInExchangedOrder) {
  // Five bytes make two exchanged pairs; the fifth is counted but waits for a partner, and closing
  // the stream does not write it.
  check({"pairs", byte3, " 1,2,3,4,5", ST_OK, {0x02, 0x01, 0x04, 0x03}, 5, ""}, 0);
  check({"string", byte3, " \"ABC\"", ST_OK, {'B', 'A'}, 3, ""}, 0);
}

// Unlike .byte, these refuse strings. A .word with no value succeeds here, because the missing
// value is reported by the counting form, as the Sizing test shows.
TEST_F(Directive, HwordAndWord) {
  const Case cases[] = {
      {"hword limits", dir_hword, " 65535, -32768\n", ST_OK, {0xFF, 0xFF, 0x80, 0x00}, 4, ""},
      {"hword overflow", dir_hword, " 1 65536\n", ST_FAIL, {0x00, 0x01}, 2,
       P + "Error! Overflow at line 1!"},
      {"hword below", dir_hword, " -32769", ST_FAIL, {}, 0, P + "Error! Overflow at line 1!"},
      {"hword illegal", dir_hword, " 1+", ST_FAIL, {}, 0, P + "Illegal Parameter in line 1!"},
      {"hword string", dir_hword, " 1 \"AB\"", ST_FAIL, {0x00, 0x01}, 2,
       P + "Illegal Parameter in line 1!"},
      {"word", dir_word, " $12345678 -1", ST_OK,
       {0x12, 0x34, 0x56, 0x78, 0xFF, 0xFF, 0xFF, 0xFF}, 8, ""},
      {"word illegal", dir_word, " $", ST_FAIL, {}, 0, P + "Illegal Parameter in line 1!"},
      {"word string", dir_word, " \"ABCD\"\n", ST_FAIL, {}, 0, P + "Illegal Parameter in line 1!"},
      {"word alone", dir_word, "\n", ST_OK, {}, 0, ""},
  };
  for (const auto& c : cases) check(c);
}

TEST_F(Directive, HwordAndWordInExchangedOrder) {
  check({"hword", dir_hword, " $ABCD", ST_OK, {0xCD, 0xAB}, 2, ""}, 0);
  // The exchange works on pairs and not on the whole word: 12 34 56 78 becomes 34 12 78 56.
  check({"word", dir_word, " $12345678", ST_OK, {0x34, 0x12, 0x78, 0x56}, 4, ""}, 0);
}

// The last argument of check is the start address. Address 2 is even, so it would do for .hword,
// but .word needs a multiple of 4. The count stays 0, so the address is tested before anything is
// emitted.
TEST_F(Directive, MisplacedValuesNameTheirLine) {
  check({"hword", dir_hword, " 1 2\n", ST_FAIL, {}, 0,
         P + "Error in line 1 : hword on odd address. Use .align2!"},
        1, 1);
  check({"word", dir_word, " 1\n", ST_FAIL, {}, 0,
         P + "Error in line 1 : Word on word-odd address. Use .align4!"},
        1, 2);
  check({"counted hword", size_hword, " 1\n", ST_FAIL, {}, 0,
         P + "Error in line 1 : hword on odd address. Use .align2!"},
        1, 3);
  check({"second counted word", size_word, " 1 2\n", ST_FAIL, {}, 0,
         P + "Error in line 1 : Word on word-odd address. Use .align4!"},
        1, 2);
}

// Counting does not judge the values: "later" is undefined and 70000 is too big for a halfword,
// yet three values give 3 * 2 = 6 bytes. A string is still refused, after the 2 bytes of the value
// before it have been counted.
TEST_F(Directive, Sizing) {
  const Case cases[] = {
      {"hwords", size_hword, " 1, later, 70000\n", ST_DONE, {}, 6, ""},
      {"words", size_word, " later", ST_DONE, {}, 4, ""},
      {"hword alone", size_hword, "\n", ST_FAIL, {}, 0,
       P + "Error in line 1 :  Missing value(s) after .hword!"},
      {"word alone at the end", size_word, "", ST_FAIL, {}, 0,
       P + "Error in line 1 :  Missing value(s) after .word!"},
      {"word alone before a comment", size_word, " ; none\n", ST_FAIL, {}, 0,
       P + "Error in line 1 :  Missing value(s) after .word!"},
      {"hword string", size_hword, " 1 \"AB\" 2\n", ST_FAIL, {}, 2,
       P + "Illegal Parameter in line 1!"},
      {"word string", size_word, " \"A\"", ST_FAIL, {}, 0, P + "Illegal Parameter in line 1!"},
  };
  for (const auto& c : cases) check(c);
}

TEST_F(Directive, Org) {
  const Case cases[] = {
      {"address", dir_org, " $100\n", ST_DONE, {}, 0, ""},
      {"at the end of the text", dir_org, " #12", ST_DONE, {}, 0, ""},
      {"missing", dir_org, "\n", ST_FAIL, {}, 0,
       P + "Error in line 1 : Parameter missing after .org!"},
      {"too large", dir_org, " $80000000\n", ST_FAIL, {}, 0,
       P + "Error in line 1 : Invalid parameter!"},
      {"no number", dir_org, " x+\n", ST_FAIL, {}, 0, P + "Error in line 1 : Invalid parameter!"},
      {"two values", dir_org, " 1 2\n", ST_FAIL, {}, 0,
       P + "Error in line 1 : Too many parameters!"},
  };
  for (const auto& c : cases) check(c);

  TestState t(" $100\nnext");
  t.s.out.location = 8;
  t.s.out.bytes_written = 8;
  t.s.out.have_pending_byte = true;
  ASSERT_EQ(dir_org(t.s), ST_DONE);
  EXPECT_EQ(t.s.out.location, 256);
  EXPECT_EQ(t.s.out.bytes_written, 8);
  EXPECT_TRUE(t.s.out.have_pending_byte);
}

// The count may be 0 to 65535 and the fill must fit a byte. Both values are required, and the
// message is the same whichever is missing.
TEST_F(Directive, Block) {
  const Case cases[] = {
      {"three", block3, " 3 $AA\n", ST_OK, {0xAA, 0xAA, 0xAA}, 3, ""},
      {"none", block3, " 0 1", ST_OK, {}, 0, ""},
      {"counted", block2, " 65535 0", ST_OK, {}, 65535, ""},
      {"fill 256", block3, " 2 256\n", ST_FAIL, {}, 0, P + "Error in line 1 : Invalid Parameter2!"},
      {"count too large", block3, " 65536 0\n", ST_FAIL, {}, 0,
       P + "Error in line 1 : Invalid Parameter1!"},
      {"negative count", block3, " -1 0\n", ST_FAIL, {}, 0,
       P + "Error in line 1 : Invalid Parameter1!"},
      {"no count", block3, "\n", ST_FAIL, {}, 0,
       P + "Error in line 1 :  Missing value(s) after .block!"},
      {"no fill", block3, " 4\n", ST_FAIL, {}, 0,
       P + "Error in line 1 :  Missing value(s) after .block!"},
      {"no fill at the end", block2, " 4", ST_FAIL, {}, 0,
       P + "Error in line 1 :  Missing value(s) after .block!"},
      // The rest of the line goes back to the pass loop.
      {"more after the fill", block3, " 1 2 3", ST_OK, {0x02}, 1, ""},
  };
  for (const auto& c : cases) check(c);
  // Three fill bytes are counted, but only one full pair reaches the file.
  check({"exchanged", block3, " 3 $AA", ST_OK, {0xAA, 0xAA}, 3, ""}, 0);
}

// The largest count allowed, written out in full instead of only counted.
TEST_F(Directive, LargeBlockWritten) {
  check({"65535", block3, " 65535 $5A", ST_OK, Bytes(65535, 0x5A), 65535, ""});
}

// The parameter is the total size wanted, not an amount to add: with ten bytes out, 16 gives 6
// zero bytes. A size already passed, such as 8, is accepted and adds nothing. The amount is not
// bound by the 65535 limit of .block.
TEST_F(Directive, Wantsize) {
  const Case cases[] = {
      {"fills", want3, " 16", ST_OK, Bytes(6, 0), 6, ""},
      {"reached", want3, " 10", ST_OK, {}, 0, ""},
      {"passed", want2, " 8\n", ST_OK, {}, 0, ""},
      {"counted", want2, " $100000", ST_OK, {}, 0x100000 - 10, ""},
      {"missing", want3, " ; none\n", ST_FAIL, {}, 0,
       P + "Error in line 1 :  Missing value(s) after .wantsize!"},
      {"invalid", want3, " -1\n", ST_FAIL, {}, 0, P + "Error in line 1 : Invalid Parameter1!"},
  };
  // Ten bytes have been emitted.
  for (const auto& c : cases) check(c, 1, 10);
}

TEST_F(Directive, WantsizeCountsTheHeader) {
  for (bool header : {false, true}) {
    TestState t(" 80");
    t.s.header.requested = header;
    t.s.out.bytes_written = 10;
    t.s.out.location = 0x1000;  // the size is measured in bytes, not addresses
    ASSERT_EQ(dir_wantsize(t.s, false), ST_OK);
    EXPECT_EQ(t.s.out.bytes_written, header ? 16 : 80);
    EXPECT_EQ(t.s.out.location, 0x1000 + t.s.out.bytes_written - 10);
  }
  TestState t(" 20");
  t.s.header.requested = true;
  ASSERT_EQ(dir_wantsize(t.s, false), ST_OK);
  EXPECT_EQ(t.s.out.bytes_written, 0);
}

TEST_F(Directive, File) {
  {
    // The length is given because the data holds a NUL byte.
    std::ofstream(at("three.bin"), std::ios::binary).write("\x01\x00\xFF", 3);
    std::ofstream(at("with blank.bin"), std::ios::binary).write("xy", 2);
    std::ofstream(at("empty.bin"), std::ios::binary);
  }
  // A directory exists but must be refused like a missing file.
  std::filesystem::create_directory(at("folder"));
  const std::string three = at("three.bin");
  const std::string blank = at("with blank.bin");
  const std::string empty = at("empty.bin");
  const std::string folder = at("folder");
  const std::string missing = at("missing.bin");
  // These lambdas capture nothing, so they convert to the function pointer in Case.
  auto file3 = [](AsmState& s) { return dir_file(s, true); };
  auto file2 = [](AsmState& s) { return dir_file(s, false); };
  // A file that cannot be opened is already reported when counting, since its size is needed
  // there. The last case names a missing file first, yet expects the complaint about the second
  // token: the line is checked before the file is opened.
  const Case cases[] = {
      {"word", file3, " " + three + "\n", ST_DONE, {0x01, 0x00, 0xFF}, 3, ""},
      {"counted", file2, " " + three, ST_DONE, {}, 3, ""},
      {"quoted with a blank", file3, " \"" + blank + "\" ; data\n", ST_DONE, {'x', 'y'}, 2, ""},
      {"empty", file3, " " + empty, ST_DONE, {}, 0, ""},
      {"missing", file2, " " + missing + "\n", ST_FAIL, {}, 0,
       P + "Unable to open file >" + missing + "<!"},
      {"directory", file2, " " + folder + "\n", ST_FAIL, {}, 0,
       P + "Unable to open file >" + folder + "<!"},
      {"no name", file2, "\n", ST_FAIL, {}, 0,
       P + "Error in line 1 :  Missing FILENAME after .file!"},
      {"no name at the end", file2, "", ST_FAIL, {}, 0,
       P + "Error in line 1 :  Missing FILENAME after .file!"},
      {"second token refused before opening", file2, " " + missing + " " + three + "\n", ST_FAIL,
       {}, 0, P + "Error in line 1 : Too many parameters!"},
  };
  for (const auto& c : cases) check(c);
  // 01 00 FF becomes 00 01, with FF held back though all three are counted.
  check({"exchanged", file3, " " + three, ST_DONE, {0x00, 0x01}, 3, ""}, 0);
}

TEST_F(Directive, MessagesNameTheStatementsLine) {
  const struct {
    Status (*run)(AsmState&);
    const char* text;
    const char* out;
  } cases[] = {
      {size_hword, "\n", "Error in line 6 :  Missing value(s) after .hword!"},
      {dir_org, " ;\n", "Error in line 6 : Parameter missing after .org!"},
      {dir_org, " 1 2\n", "Error in line 6 : Too many parameters!"},
      {block2, " 1\n", "Error in line 6 :  Missing value(s) after .block!"},
      {block2, " 1 x\n", "Error in line 6 : Invalid Parameter2!"},
      {want2, "\n", "Error in line 6 :  Missing value(s) after .wantsize!"},
      {byte2, " 1000\n", "Error! Overflow at line 6!"},
      {dir_hword, " x\n", "Illegal Parameter in line 6!"},
  };
  for (const auto& c : cases) {
    TestState t(c.text);
    t.s.scan.line_number = 6;
    EXPECT_EQ(c.run(t.s), ST_FAIL) << c.text;
    EXPECT_EQ(t.out(), P + c.out) << c.text;
  }
}

}  // namespace
