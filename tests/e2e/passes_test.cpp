// What passes 2 and 3 do with each kind of statement, seen from outside:
// addresses agree between the passes, and the image holds what pass 3 wrote.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "e2e/harness.h"

using e2e::Case;

namespace {

const std::string RUN_START = e2e::heading("main.asm") + "\nPass1 ok!\nPass2 ";

// `count` lines of `line`, and the message of each, line `first` on.
std::string lines_of(std::string_view line, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += line;
  return text;
}
std::string messages_of(const char* format, int first, int count) {
  std::string text;
  char message[128];
  for (int i = first; i < first + count; ++i) {
    std::snprintf(message, sizeof message, format, i);
    text += message;
  }
  return text;
}

// More messages than the console keeps before handing them out.
constexpr int MANY_LINES = 2000;

std::vector<Case> pass_cases() {
  const std::string header_ignored = "\nmain.asm: Multiple header statement ignored in line %d!";
  const std::string newline_in_constant = "\nmain.asm: Newline in constant in line %d!";
  return {
      {.name = "label and instruction share a line",
       .files = {{"main.asm", "loop: addiu r1, r0, 1\n beq r0, r0, loop\n nop\n"}},
       .out = e2e::clean_run(),
       .image = "24 01 00 01 10 00 FF FE 00 00 00 00"},
      {.name = "align8 at location 5 fills three bytes",
       .files = {{"main.asm", ".byte 1,2,3,4,5\n.align8\n.byte 9\n"}},
       .out = e2e::clean_run(),
       .image = "01 02 03 04 05 00 00 00 09 00 00 00"},
      {.name = "align8 at location 1 fills seven bytes before a label",
       .files = {{"main.asm", ".byte 1\n.align8\nhere: .word here\n"}},
       .out = e2e::clean_run(),
       .image = "01 00 00 00 00 00 00 00 00 00 00 08"},
      {.name = "align4 on a multiple of 4 fills nothing",
       .files = {{"main.asm", ".word 1, 2\n.align4\n"}},
       .out = e2e::clean_run(),
       .image = "00 00 00 01 00 00 00 02"},
      {.name = "a second header statement is reported and ignored",
       .files = {{"main.asm", ".v64header\nnop\n.v64header\n"}},
       .out = RUN_START + "\nmain.asm: Multiple header statement ignored in line 3!" +
              "ok!\nPass3 ok!\nBuilding Header......ok!",
       .image = e2e::header_hex() + " 00 00 00 00"},
      {.name = "byte-swapped odd total warns and the closing fill writes the pending byte",
       .files = {{"main.asm", ".changebytes\n.byte 1,2,3\n"}},
       .out = RUN_START + "ok!\nPass3 " +
              "\nWarning: 1 Byte unwritten. Add '.align4' to bottom of code!\nok!",
       .image = "02 01 00 03"},
      {.name = "byte swapping does not change sizes or addresses",
       .files = {{"main.asm", ".changebytes\n.byte 1,2\n.hword 3\nhere: .word here\n"}},
       .out = e2e::clean_run(),
       .image = "02 01 03 00 00 00 04 00"},
      {.name = "a header value is not sized as a statement in pass 2",
       .files = {{"main.asm", ".romname nop\nhere: .word here\n"}},
       .out = RUN_START + "ok!\nPass3 " +
              "\nmain.asm: Warning: .romname without header declaration in line 1! No Header "
              "written!" +
              "ok!",
       .image = "00 00 00 00"},
      {.name = "wantsize above the header statement counts the header",
       .files = {{"main.asm", ".wantsize 72\n.v64header\n.v64header\nhere: .word here\n"}},
       .out = RUN_START + "\nmain.asm: Multiple header statement ignored in line 3!" +
              "ok!\nPass3 ok!\nBuilding Header......ok!",
       .image = e2e::header_hex() + " 00 00 00 00 00 00 00 00 00 00 00 08"},
      {.name = "a walk again with header takes back the first walk's messages, more than are kept "
               "unprinted",
       .files = {{"main.asm", ".wantsize 72\n" + lines_of(".v64header\n", MANY_LINES + 1) +
                                  "here: .word here\n"}},
       .out = RUN_START + messages_of(header_ignored.c_str(), 3, MANY_LINES) +
              "ok!\nPass3 ok!\nBuilding Header......ok!",
       .image = e2e::header_hex() + " 00 00 00 00 00 00 00 00 00 00 00 08"},
      {.name = "a first walk that fails is walked again with header, its many messages taken back",
       .files = {{"main.asm", "nop\n.wantsize 66\n" + lines_of("foo \"abc\n", MANY_LINES) +
                                  ".word 1\n.v64header\n"}},
       .out = e2e::heading("main.asm") + "\nPass1 " +
              messages_of(newline_in_constant.c_str(), 3, MANY_LINES) + "ok!\nPass2 " +
              messages_of(newline_in_constant.c_str(), 3, MANY_LINES) + "ok!\nPass3 " +
              messages_of(newline_in_constant.c_str(), 3, 1) +
              "\nmain.asm: Syntax Error in line 3: foo!\n",
       .status = 255,
       .image = {},
       .body_left = true},
      {.name = "a header statement below a wantsize that a walk without header fails on",
       .files = {{"main.asm", "nop\n.wantsize 66\n.word 1\n.v64header\n"}},
       .out = RUN_START + "ok!\nPass3 ok!\nBuilding Header......ok!",
       .image = e2e::header_hex() + " 00 00 00 00 00 00 00 01"},
      {.name = "the walk with header fails after meeting the header and its messages stand once",
       .files = {{"main.asm", "nop\n.wantsize 66\n.word 1\n.v64header\n.v64header\na:\na:\n"}},
       .out = RUN_START + "\nmain.asm: Multiple header statement ignored in line 5!" +
              "\nmain.asm: Error in line 7 : Symbol >a< defined more than once!\n",
       .status = 255,
       .image = {}},
      {.name = "with no header statement the failure of the walk without header stands once",
       .files = {{"main.asm", "nop\n.wantsize 66\n.word 1\n"}},
       .out = RUN_START + "\nmain.asm: Error in line 3 : Word on word-odd address. Use .align4!\n",
       .status = 255,
       .image = {}},
      {.name = "a header statement in the value of a header field requests no header",
       .files = {{"main.asm", "nop\n.wantsize 66\n.word 1\n.romname .v64header\n"}},
       .out = RUN_START + "\nmain.asm: Error in line 3 : Word on word-odd address. Use .align4!\n",
       .status = 255,
       .image = {}},
      {.name = "the walk with header fails above the header so the first failure stands",
       .files = {{"main.asm",
                  ".byte 1,2\n.wantsize 64\n.word 1\n.wantsize 130\n.word 2\n.v64header\n"}},
       .out = RUN_START + "\nmain.asm: Error in line 5 : Word on word-odd address. Use .align4!\n",
       .status = 255,
       .image = {}},
      {.name = "the rest of an equ line is passed over in both passes",
       .files = {{"main.asm", "x equ 5 nop\nhere: .word here\n"}},
       .out = e2e::clean_run(),
       .image = "00 00 00 00"},
      {.name = "syntax error names the line of the unknown word",
       .files = {{"main.asm", "nop\nfoo\nnop\n"}},
       .out = RUN_START + "ok!\nPass3 \nmain.asm: Syntax Error in line 2: foo!\n",
       .status = 255,
       .image = {},
       .body_left = true},
      {.name = "the token after an unknown word is read in pass 3 too, with its message",
       .files = {{"main.asm", "nop\nfoo \"abc\nnop\n"}},
       .out = e2e::heading("main.asm") + "\nPass1 \nmain.asm: Newline in constant in line 2!ok!" +
              "\nPass2 \nmain.asm: Newline in constant in line 2!ok!" +
              "\nPass3 \nmain.asm: Newline in constant in line 2!" +
              "\nmain.asm: Syntax Error in line 2: foo!\n",
       .status = 255,
       .image = {},
       .body_left = true},
      {.name = "an unknown word with an operand passes pass 2 silently",
       .files = {{"main.asm", "here: .word here\nadd2 r1\n"}},
       .out = RUN_START + "ok!\nPass3 \nmain.asm: Syntax Error in line 2: add2!\n",
       .status = 255,
       .image = {},
       .body_left = true},
      {.name = "a label that moved between the passes stops pass 3",
       .files = {{"main.asm", ".block c 0\nc equ 4\nhere: .word here\n"}},
       .out = RUN_START +
              "ok!\nPass3 \nmain.asm: Error in line 3 : Label >here< moved between "
              "passes! Define the names used by .org, .block and .wantsize above them.\n",
       .status = 255,
       .image = {},
       .body_left = true},
      {.name = "a pass-2 failure deletes the work file and writes no body",
       .files = {{"main.asm", "a:\na:\n"}},
       .out = RUN_START + "\nmain.asm: Error in line 2 : Symbol >a< defined more than once!\n",
       .status = 255,
       .image = {}},
  };
}

// Carries no state of its own; it only binds the case type to the suite.
class Passes : public testing::TestWithParam<Case> {};

TEST_P(Passes, Assemble) { e2e::check_case(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, Passes, testing::ValuesIn(pass_cases()),
                         [](const auto& info) { return e2e::case_name(info.param); });

}  // namespace

namespace {

// Pass 3 takes plain instructions in one step and keeps the operands it has
// parsed by their text; with a listing it reads every statement token by
// token instead. Both give the same image, also where the same operand text
// stands in many places: a branch to one label from before and after it and
// after an .org, a memory operand, an expression, names defined later.
TEST(PlainStatements, ImageIsTheOneTheTokenReadsGive) {
  // The label start is at $1000, so addresses differ from file offsets from the first instruction
  // on.
  std::string source = "        .org $1000\nstart:\n";
  // Operands repeat on purpose, since reused text must not mean reused encoding. "later" is $402C:
  // the first beq to it, at $1004, encodes ($402C - $1008) / 4 = $C09, the same line one round on
  // encodes $BFE, after the second .org it is 9, and below the label -3. By contrast size*2(r29)
  // has the same value wherever it stands.
  const char* body[] = {
      "        addiu   r4, r4, size+1       ; one",
      "        beq     r4, r5, later",
      "        beq     r4, r5, start",
      "        lw      r6, size*2(r29)",
      "        lw      r6, 4(r29)",
      "        ori     r7, r0, $B5-$1F3&$FFFF",
      "        j       later",
      "        sll     r8, r9, 31",
      "        bne     r1, r2, 8",
      "        andi    r3, r3, size",
      "        sw      r6, -8(r29)",
  };
  for (int round = 0; round < 3; ++round) {
    for (const char* line : body) source += std::string(line) + "\n";
    // Placed after the second round, so identical lines stand on both sides of the jump in
    // addresses. The distance stays within reach of a 16-bit branch offset in both directions.
    if (round == 1) source += "        .org $4000\n";
  }
  source += "later:  nop\n";
  for (const char* line : body) source += std::string(line) + "\n";
  // Defined last, so each use of size above is a forward reference that must still come out as 12.
  source += "size    equ 12\n";

  // Both runs write rom.v64 under the same name, so each needs its own directory or the second
  // would overwrite the first.
  e2e::TempDir quick;
  e2e::TempDir listed;
  quick.write("main.asm", source);
  listed.write("main.asm", source);
  const e2e::RunResult fast = e2e::run_quillon(quick, {"main.asm"});
  const e2e::RunResult full = e2e::run_quillon(listed, {"--listing", "main.lst", "main.asm"});
  // Stops here with the console text if a run failed, since the image comparison would then say
  // nothing useful.
  ASSERT_EQ(fast.status, 0) << fast.out;
  ASSERT_EQ(full.status, 0) << full.out;
  const std::string image = quick.read("rom.v64");
  // Four copies of the eleven lines plus the nop are 45 instructions, 180 bytes. The .org lines
  // add none, although addresses jump to $4000. The check also keeps two equally empty or
  // cut-short images from passing as a match.
  EXPECT_EQ(image.size(), 4u * (4 * 11 + 1));
  // Compared as hex text so that a mismatch prints readable bytes.
  EXPECT_EQ(e2e::hex(image), e2e::hex(listed.read("rom.v64")));
}

}  // namespace
