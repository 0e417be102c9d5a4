// The location counter never wraps: a statement that would move it past
// $FFFFFFFF fails, whichever statement it is; one that leaves it at
// $FFFFFFFF is kept, and the closing fill may complete the last word up to
// the top.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "e2e/harness.h"

using e2e::Case;

namespace {

const std::string PASSES_OK = "\nPass1 ok!\nPass2 ok!\nPass3 ok!";

std::string pass2_failure(const std::string& message) {
  return e2e::heading("main.asm") + "\nPass1 ok!\nPass2 \nmain.asm: " + message + "\n";
}

std::string pass3_failure(const std::string& message) {
  return e2e::heading("main.asm") + "\nPass1 ok!\nPass2 ok!\nPass3 \nmain.asm: " + message + "\n";
}

std::string passes_top(int line) {
  return "Error in line " + std::to_string(line) + " : Location counter passes $FFFFFFFF!";
}

// A statement that fails at the top, standing on line 3 after an .org and a
// line that places nothing.
Case one_past(const std::string& name, const std::string& org, const std::string& statement) {
  return {.name = name,
          .files = {{"main.asm", ".org " + org + "\nhere:\n" + statement + "\nnop\n"},
                    {"three.bin", "abc"}},
          .out = pass2_failure(passes_top(3)),
          .status = 255,
          .image = {},
          .args = {"main.asm", "--extended"}};
}

// Statements that end at $FFFFFFFF: a label after them names $FFFFFFFF,
// and the closing fill completes the last word.
Case at_the_top(const std::string& name, const std::string& org, const std::string& statements,
                const std::string& image) {
  return {.name = name,
          .files = {{"main.asm", ".org 0\n.word top\n.org " + org + "\n" + statements + "\ntop:\n"},
                    {"three.bin", "abc"}},
          .out = e2e::clean_run(),
          .status = 0,
          .image = "FF FF FF FF " + image,
          .args = {"main.asm", "--extended"}};
}

std::vector<Case> range_cases() {
  const std::vector<std::string> extended = {"main.asm", "--extended"};
  return {
      // The counter wrapped to 0 before: the labels named $0 and $4.
      {.name = "three nops from FFFFFFFC",
       .files = {{"main.asm", ".org $FFFFFFFC\na: nop\nb: nop\nc: nop\n.word a, b, c\n"}},
       .out = pass2_failure(passes_top(2)),
       .status = 255,
       .image = {},
       .args = extended},
      {.name = "two nops from FFFFFFF4 and a label at FFFFFFFC",
       .files = {{"main.asm", ".org 0\n.word a, b\n.org $FFFFFFF4\na: nop\nnop\nb:\n"}},
       .out = e2e::clean_run(),
       .status = 0,
       .image = "FF FF FF F4 FF FF FF FC 00 00 00 00 00 00 00 00",
       .args = extended},
      // Every kind of statement one byte past, then one byte lower.
      one_past("a byte at FFFFFFFF", "$FFFFFFFF", ".byte 1"),
      one_past("a string over FFFFFFFF", "$FFFFFFFE", ".byte \"ab\""),
      one_past("a second value over FFFFFFFF", "$FFFFFFFE", ".byte 1, 2"),
      one_past("an hword at FFFFFFFE", "$FFFFFFFE", ".hword 1"),
      one_past("a word at FFFFFFFC", "$FFFFFFFC", ".word 1"),
      one_past("the second value of a word at FFFFFFF8", "$FFFFFFF8", ".word 1, 2"),
      one_past("a block over FFFFFFFF", "$FFFFFFFC", ".block 4, 0"),
      one_past("a large block over FFFFFFFF", "$FFFF0001", ".block 65535, 0"),
      one_past("an align4 at FFFFFFFD", "$FFFFFFFD", ".align4"),
      one_past("an align2 at FFFFFFFF", "$FFFFFFFF", ".align2"),
      one_past("an align8 at FFFFFFF9", "$FFFFFFF9", ".align8"),
      one_past("a file over FFFFFFFF", "$FFFFFFFD", ".file three.bin"),
      one_past("a wantsize over FFFFFFFF", "$FFFFFFF0", ".wantsize 16"),
      one_past("an instruction at FFFFFFFC", "$FFFFFFFC", "nop"),
      one_past("an instruction after a label at FFFFFFFC", "$FFFFFFFC", "x: add r1, r2, r3"),
      one_past("a two-word pseudo-instruction at FFFFFFF8", "$FFFFFFF8", "li a0, $12345678"),
      one_past("a pseudo-instruction at FFFFFFFC", "$FFFFFFFC", "move a0, a1"),
      at_the_top("a byte up to FFFFFFFF", "$FFFFFFFE", ".byte 1", "01 00"),
      at_the_top("a string up to FFFFFFFF", "$FFFFFFFD", ".byte \"ab\"", "61 62 00"),
      at_the_top("an hword and a byte up to FFFFFFFF", "$FFFFFFFC", ".hword 1\n.byte 2",
                 "00 01 02 00"),
      at_the_top("a word, an hword and a byte up to FFFFFFFF", "$FFFFFFF8",
                 ".word 1\n.hword 2\n.byte 3", "00 00 00 01 00 02 03 00"),
      at_the_top("an instruction up to FFFFFFFC", "$FFFFFFF8", "nop\n.hword 2\n.byte 3",
                 "00 00 00 00 00 02 03 00"),
      at_the_top("a block up to FFFFFFFF", "$FFFFFFFC", ".block 3, 7", "07 07 07 00"),
      at_the_top("a file up to FFFFFFFF", "$FFFFFFFC", ".file three.bin", "61 62 63 00"),
      at_the_top("an align2 and a byte up to FFFFFFFF", "$FFFFFFFC", ".byte 1\n.align2\n.byte 2",
                 "01 00 02 00"),
      at_the_top("an align8 up to FFFFFFF8", "$FFFFFFF1", ".align8\n.block 7, 5",
                 "00 00 00 00 00 00 00 05 05 05 05 05 05 05 00"),
      // A .org to $FFFFFFFF places nothing and is kept.
      {.name = "an org to FFFFFFFF",
       .files = {{"main.asm", "nop\n.org $FFFFFFFF\nend:\n.org 0\n.word end\n"}},
       .out = e2e::clean_run(),
       .status = 0,
       .image = "00 00 00 00 FF FF FF FF",
       .args = extended},
      // Pass 2 reads c as the digit 12 before it is defined: only pass 3's
      // block passes the top.
      {.name = "a block that only pass 3 sees pass the top",
       .files = {{"main.asm", ".org $FFFFFFF0\n.block c, 0\nc equ 16\n"}},
       .out = pass3_failure(passes_top(2)),
       .status = 255,
       .image = {},
       .args = extended,
       .body_left = true},
      // The same statements far below the top assemble as they always have.
      {.name = "the default language near its own top",
       .files = {{"main.asm", ".org $7FFFFFFC\n.word top\ntop: .byte 1\n.align8\n.block 3, 7\n"}},
       .out = e2e::clean_run(),
       .status = 0,
       .image = "80 00 00 00 01 00 00 00 00 00 00 00 07 07 07 00"},
  };
}

class LocationRange : public testing::TestWithParam<Case> {};
TEST_P(LocationRange, Assemble) { e2e::check_case(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Cases, LocationRange, testing::ValuesIn(range_cases()),
                         [](const testing::TestParamInfo<Case>& info) {
                           return e2e::case_name(info.param);
                         });

// 65537 blocks of 65535 bytes end at $FFFFFFFF; one more byte would wrap the
// counter to 0 and give an image of 4 GiB. Pass 2 stops at it, before pass 3
// has written anything: no image, no body file, nothing large anywhere.
TEST(LocationRange, BlocksPastFourGigabytesFailBeforeAnythingIsWritten) {
  std::string text;
  for (int i = 0; i < 65537; ++i) text += ".block 65535,1\n";
  text += "last: .byte 0\n";
  e2e::TempDir dir;
  dir.write("main.asm", text);
  const e2e::RunResult run = e2e::run_quillon(dir, {"main.asm"});
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.out, pass2_failure(passes_top(65538)));
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"main.asm"});
  struct stat info {};
  ASSERT_EQ(::stat(dir.at("main.asm").c_str(), &info), 0);
  EXPECT_EQ(static_cast<size_t>(info.st_size), text.size());
}

}  // namespace
