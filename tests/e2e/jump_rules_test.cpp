// The extended language's rules for control transfers: a jump reaches only
// the 256 MB region of the instruction in its delay slot, and no
// pseudo-instruction of two words stands in a delay slot. The default
// language keeps its jumps as they always were.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/gnu_words.h"
#include "e2e/harness.h"

using e2e::Case;

namespace {

const std::vector<std::string> EXTENDED = {"main.asm", "--extended"};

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
                  const std::string& operand, const std::vector<std::string>& args = EXTENDED) {
  return {.name = name,
          .files = {{"main.asm", text}},
          .out = pass3_failure(outside(line, operand)),
          .status = 255,
          .image = {},
          .args = args,
          .body_left = true};
}

// A source that assembles with --extended into the image given.
Case kept_with_extended(const std::string& name, const std::string& text,
                        const std::string& image) {
  return {.name = name,
          .files = {{"main.asm", text}},
          .out = e2e::clean_run(),
          .status = 0,
          .image = image,
          .args = EXTENDED};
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
      kept_with_extended("a jump from the last word of a region into the next",
                         ".org $0FFFFFFC\njal next\nnext: j next\n", "0C 00 00 00 08 00 00 00"),
      kept_with_extended("the first and the last word of the region",
                         ".org $80000400\njal $8FFFFFFC\nj $80000000\n", "0F FF FF FF 08 00 00 00"),
      jump_refused("the first word of the next region", ".org $80000400\nj $90000000\n", 2,
                   "$90000000"),
      jump_refused("the last word of the region below", ".org $80000400\njal $7FFFFFFC\n", 2,
                   "$7FFFFFFC"),
      jump_refused("a label back across the region's start",
                   ".org $8FFFFFF0\nstart: nop\nnop\nnop\nj start\nnop\n", 5, "start"),
      jump_refused("the operand as written", "j here+$10000000\nhere: nop\n", 1, "here+$10000000"),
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
// the same source fails with --extended. (For every other source the extended
// language gives the same output.)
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
  const e2e::RunResult run = e2e::run_quillon(dir, EXTENDED);
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.out, pass3_failure(outside(1, "$10000000")));
}

// The runs named extended_same.* repeat every run that succeeds with
// --extended and report what differs: the one source whose meaning the
// extended language changes by design is reported there, and passes unseen in
// the plain runs.
TEST(JumpRegion, TheRepeatWithExtendedReportsTheDifference) {
  const char* mode = std::getenv("QUILLON_E2E_EXTENDED_SAME");
  const bool repeated = mode && *mode && std::string_view(mode) != "0";
  e2e::TempDir dir;
  dir.write("main.asm", "j $10000000\n");
  testing::TestPartResultArray failures;
  {
    testing::ScopedFakeTestPartResultReporter intercept(
        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    EXPECT_EQ(e2e::run_quillon(dir, {"main.asm"}).status, 0);
  }
  EXPECT_EQ(failures.size() > 0, repeated) << failures.size() << " failures";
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
    const e2e::RunResult run = e2e::run_quillon(dir, EXTENDED);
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

std::string in_slot(int line, const std::string& mnemonic) {
  return "Error in line " + std::to_string(line) + " : >" + mnemonic +
         "< takes two words and cannot stand in a delay slot!";
}

// A pseudo-instruction of two words in a delay slot: pass 2, which sizes
// it, stops there.
Case slot_refused(const std::string& name, const std::string& text, int line,
                  const std::string& mnemonic) {
  return {.name = name,
          .files = {{"main.asm", text}},
          .out = pass2_failure(in_slot(line, mnemonic)),
          .status = 255,
          .image = {},
          .args = EXTENDED};
}

std::vector<Case> slot_cases() {
  return {
      // A value defined further down takes two words: without the rule
      // only the lui would stand in the slot.
      slot_refused("li of a label further down after jal",
                   "jal print\nli a1, L_HELLO\nnop\nprint: jr r31\nnop\nL_HELLO: .word 0\n", 2,
                   "li"),
      slot_refused("li of a 32-bit value after beq", "beq r1, r2, 0\nli a1, $12345678\n", 2, "li"),
      slot_refused("la after j", "j 0\nla a0, $80000400\n", 2, "la"),
      slot_refused("la after the pseudo branch b", "b 0\nla a0, 0\n", 2, "la"),
      slot_refused("la after beqz", "beqz a0, 0\nla a0, 0\n", 2, "la"),
      slot_refused("la after bnez", "bnez a0, 0\nla a0, 0\n", 2, "la"),
      slot_refused("la after jr", "jr $ra\nla a0, 0\n", 2, "la"),
      slot_refused("la after jalr of one register", "jalr t9\nla a0, 0\n", 2, "la"),
      slot_refused("la after jalr of two registers", "jalr ra, t9\nla a0, 0\n", 2, "la"),
      slot_refused("la after jal through the slow path", "top: jal 0\nla a0, 0\n", 2, "la"),
      slot_refused("la after a likely branch", "bnel r1, r2, 0\nla a0, 0\n", 2, "la"),
      slot_refused("la after a coprocessor branch", "bc1t 0\nla a0, 0\n", 2, "la"),
      slot_refused("la after a branch of the extended language's rows", "bc1f $7FFC\nla a0, 0\n", 2,
                   "la"),
      slot_refused("a label between", "jal 0\nhere:\nla a0, 0\n", 3, "la"),
      slot_refused("a label on the line of the pseudo-instruction", "jal 0\nhere: la a0, 0\n", 2,
                   "la"),
      // .org renames addresses but writes nothing: in the image the next word
      // still follows the jump.
      slot_refused("an org between", "jal 0\n.org $100\nla a0, 0\n", 3, "la"),
      slot_refused("a block of no bytes between", "jal 0\n.block 0, 0\nla a0, 0\n", 3, "la"),
      slot_refused("the mnemonic as written", "jal 0\nla   a0,0\n", 2, "la"),
      // One word fits the slot; a word of data or an instruction fills it.
      kept_with_extended("li of one word in the slot",
                         "SMALL equ 5\njal 0\nli a1, SMALL\nli a2, -1\n",
                         "0C 00 00 00 24 05 00 05 24 06 FF FF"),
      kept_with_extended("move in the slot", "jr r31\nmove a0, a1\n", "03 E0 00 08 00 A0 20 25"),
      kept_with_extended("a nop in the slot", "jal 0\nnop\nla a0, $10008000\n",
                         "0C 00 00 00 00 00 00 00 3C 04 10 01 24 84 80 00"),
      kept_with_extended("a word of data in the slot", "j 0\n.word 0\nla a0, 0\n",
                         "08 00 00 00 00 00 00 00 3C 04 00 00 24 84 00 00"),
      kept_with_extended("la before a branch", "la a0, 0\nbeq r0, r0, 0\nnop\n",
                         "3C 04 00 00 24 84 00 00 10 00 00 00 00 00 00 00"),
      kept_with_extended("la after instructions without a slot",
                         "syscall\nla a0, 0\neret\nla a1, 0\n",
                         "00 00 00 0C 3C 04 00 00 24 84 00 00 42 00 00 18 3C 05 00 00 24 A5 00 00"),
      // Pass 2 reads c as the digit 12 before it is defined, so only pass 3
      // finds the la in the slot.
      {.name = "a slot that only pass 3 sees",
       .files = {{"main.asm", "jal 0\n.block c, 0\nla a0, $12345678\nc equ 0\n"}},
       .out = pass3_failure(in_slot(3, "la")),
       .status = 255,
       .image = {},
       .args = EXTENDED,
       .body_left = true},
      // Without --extended there are no pseudo-instructions: li is refused as
      // it always was.
      {.name = "li after jal without extended",
       .files = {{"main.asm", "jal print\nli a1, L_HELLO\nprint: nop\nL_HELLO: nop\n"}},
       .out = pass3_failure("Syntax Error in line 2: li!"),
       .status = 255,
       .image = {},
       .body_left = true},
  };
}

class DelaySlot : public testing::TestWithParam<Case> {};
TEST_P(DelaySlot, Assemble) { e2e::check_case(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Cases, DelaySlot, testing::ValuesIn(slot_cases()),
                         [](const testing::TestParamInfo<Case>& info) {
                           return e2e::case_name(info.param);
                         });

}  // namespace
