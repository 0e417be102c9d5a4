// The larger language's rules for control transfers: a jump reaches only
// the 256 MB region of the instruction in its delay slot, and no
// pseudo-instruction of two words stands in a delay slot. The default
// language keeps its jumps as they always were.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/gnu_words.h"
#include "e2e/harness.h"

using e2e::Case;

namespace {

const std::vector<std::string> kExtended = {"main.asm", "--extended"};

std::string pass2_failure(const std::string& message) {
  return e2e::heading("main.asm") + "\nPass1 ok!\nPass2 \nmain.asm: " + message + "\n";
}

std::string pass3_failure(const std::string& message) {
  return e2e::heading("main.asm") + "\nPass1 ok!\nPass2 ok!\nPass3 \nmain.asm: " + message + "\n";
}

std::string outside(int line, const std::string& operand) {
  return "Error in line " + std::to_string(line) + " : Jump target >" + operand +
         "< lies outside the 256 MB region of the jump!";
}

// A jump that fails in pass 3, which leaves its body file behind.
Case jump_refused(const std::string& name, const std::string& text, int line,
                  const std::string& operand, const std::vector<std::string>& args = kExtended) {
  return {.name = name,
          .files = {{"main.asm", text}},
          .out = pass3_failure(outside(line, operand)),
          .status = 255,
          .image = {},
          .args = args,
          .body_left = true};
}

Case jump_kept(const std::string& name, const std::string& text, const std::string& image) {
  return {.name = name,
          .files = {{"main.asm", text}},
          .out = e2e::clean_run(),
          .status = 0,
          .image = image,
          .args = kExtended};
}

// A listing makes pass 3 read each statement one token at a time.
Case listed_jump_refused() {
  Case c = jump_refused("a jump read through the listing", "nop\nj $F0000000\n", 2, "$F0000000",
                        {"main.asm", "--extended", "--listing", "main.lst"});
  const std::string image_line = "Image File:      rom.v64\n";
  c.out.insert(c.out.find(image_line) + image_line.size(), "Listing File:    main.lst\n");
  return c;
}

std::vector<Case> jump_cases() {
  return {
      // The region is that of the delay slot: a jump in the last word of a
      // region reaches the next one and no longer its own. The second jump
      // has the same text as the first, which pass 3 has parsed already.
      jump_refused("the same target from the last word of its region",
                   ".org $0FFFFFF8\nj $0FFFFFF0\nj $0FFFFFF0\n", 3, "$0FFFFFF0"),
      jump_kept("a jump from the last word of a region into the next",
                ".org $0FFFFFFC\njal next\nnext: j next\n", "0C 00 00 00 08 00 00 00"),
      jump_kept("the first and the last word of the region",
                ".org $80000400\njal $8FFFFFFC\nj $80000000\n", "0F FF FF FF 08 00 00 00"),
      jump_refused("the first word of the next region", ".org $80000400\nj $90000000\n", 2,
                   "$90000000"),
      jump_refused("the last word of the region below", ".org $80000400\njal $7FFFFFFC\n", 2,
                   "$7FFFFFFC"),
      jump_refused("a label back across the region's start",
                   ".org $8FFFFFF0\nstart: nop\nnop\nnop\nj start\nnop\n", 5, "start"),
      jump_refused("the operand as written", "j here+$10000000\nhere: nop\n", 1,
                   "here+$10000000"),
      jump_refused("an operand too long to be kept parsed",
                   ".org $10000000\njal a_label_of_many_letters\n.org $20000000\n"
                   "a_label_of_many_letters: nop\n",
                   2, "a_label_of_many_letters"),
      jump_refused("a jump after a label on its line", "top: j $10000000\n", 1, "$10000000"),
      listed_jump_refused(),
  };
}

class JumpRegion : public testing::TestWithParam<Case> {};
TEST_P(JumpRegion, Assemble) { e2e::check_case(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Cases, JumpRegion, testing::ValuesIn(jump_cases()),
                         [](const testing::TestParamInfo<Case>& info) {
                           return e2e::case_name(info.param);
                         });

// The default language drops bits 31..28 of every target, as it always has;
// the same source fails with --extended. (The law that the larger language
// gives the same output holds for every other source.)
TEST(JumpRegion, TheDefaultLanguageDropsTheUpperBits) {
  const std::string text = "j $10000000\njal $FFFFFFFC\nj -4\n.org $0FFFFFFC\nj 0\n";
  {
    e2e::TempDir dir;
    dir.write("main.asm", text);
    const e2e::RunResult run = e2e::run_quillon_default_only(dir, {"main.asm"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, e2e::clean_run());
    EXPECT_EQ(e2e::hex(dir.read("rom.v64")), "08 00 00 00 0F FF FF FF 0B FF FF FF 08 00 00 00");
  }
  e2e::TempDir dir;
  dir.write("main.asm", text);
  const e2e::RunResult run = e2e::run_quillon(dir, kExtended);
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.out, pass3_failure(outside(1, "$10000000")));
}

// GNU's linker takes the same region for a jump: from text at $8FFFFFF0 it
// links a jump in the region's last word to the next region and refuses one
// back to the region below.
TEST(JumpRegion, AgreesWithTheGnuLinker) {
  if (!e2e::gnu_tools_present(true)) {
    GTEST_SKIP() << "mips-linux-gnu-as, -ld and -objcopy are not installed (Debian package "
                    "binutils-mips-linux-gnu); the GNU comparison was not run";
  }
  const struct {
    const char* body;
    bool links;
  } programs[] = {
      {"start: nop\nnop\nnop\nj after\nnop\nafter: jal after\nnop\n", true},
      {"start: nop\nnop\nnop\nj start\nnop\n", false},
  };
  for (const auto& p : programs) {
    SCOPED_TRACE(p.body);
    e2e::TempDir dir;
    dir.write("main.asm", std::string(".org $8FFFFFF0\n") + p.body);
    dir.write("gnu.s", std::string("\t.set noreorder\n\t.text\n") + p.body);
    const e2e::RunResult run = e2e::run_quillon(dir, kExtended);
    const std::string command =
        "cd '" + dir.path() +
        "' && mips-linux-gnu-as -march=vr4300 -mabi=o64 -EB -o gnu.o gnu.s 2>gnu.err && "
        "mips-linux-gnu-ld -Ttext=0x8FFFFFF0 -e 0x8FFFFFF0 -o gnu.elf gnu.o 2>>gnu.err && "
        "mips-linux-gnu-objcopy -O binary -j .text gnu.elf gnu.bin 2>>gnu.err";
    const int linked = std::system(command.c_str());
    if (!p.links) {
      EXPECT_NE(linked, 0);
      EXPECT_NE(dir.read("gnu.err").find("relocation truncated to fit"), std::string::npos)
          << dir.read("gnu.err");
      EXPECT_EQ(run.status, 255);
      EXPECT_EQ(run.out, pass3_failure(outside(5, "start")));
      continue;
    }
    ASSERT_EQ(linked, 0) << dir.read("gnu.err");
    ASSERT_EQ(run.status, 0) << run.out;
    const std::string ours = dir.read("rom.v64");
    const std::string gnu = dir.read("gnu.bin");
    ASSERT_GE(gnu.size(), ours.size());
    for (size_t i = 0; i < ours.size() / 4; ++i) {
      EXPECT_EQ(e2e::hex_word(e2e::word_at(ours, i)), e2e::hex_word(e2e::word_at(gnu, i)))
          << "word " << i;
    }
  }
}

}  // namespace
