// Instruction statements seen from outside: the words, and the messages of
// both passes with the lines they name.
#include <gtest/gtest.h>

#include "e2e/harness.h"

using e2e::Case;

namespace {

// Assembles short sources of instruction statements and checks the machine words they give or the
// message that stops the run. The cases cover branch and jump targets, memory operands, words that
// merely begin like a mnemonic, very long lines, and symbols whose names look like registers. The
// pass in which an error surfaces is part of the expectation: a wrong number of parameters ends
// pass 2, while a bad operand or an unknown mnemonic is found in pass 3. Two shared prefixes hold
// the text printed up to each of these points, and one parameterised test passes every table entry
// to the harness.
const std::string RUN_START = e2e::heading("main.asm") + "\nPass1 ok!\nPass2 ";
// Built from RUN_START, so it must stay below it: objects at namespace scope in one file are
// initialised in the order of their definitions. Both prefixes end in a space without a line
// break, which is why the messages appended to them begin with "\n".
const std::string PASS3 = RUN_START + "ok!\nPass3 ";

// In the first case beq at 0 reaches ahead at 8: counted from the next instruction that is (8 - 4)
// / 4 = 1, while bne at 8 back to top gives (0 - 12) / 4 = -3, or FFFD. The jump stores 16 / 4 =
// 4. For back+4 the value 8 is itself the displacement, hence 8 / 4 = 2. In add r1,r2,12 with 12
// equ 3 the third register becomes 3 and the word 00 43 08 20; as a label at address 4 the same
// name gives 00 44 08 20. A case that sets .args has to name main.asm there too.
std::vector<Case> instruction_cases() {
  return {
      {.name = "branches and jumps through labels in both directions",
       .files = {{"main.asm", "top: beq r1,r2,ahead\nnop\nahead: bne r0,r0,top\nj later\nlater: nop\n"}},
       .out = e2e::clean_run(),
       .image = "10 22 00 01 00 00 00 00 14 00 FF FD 08 00 00 04 00 00 00 00"},
      // A branch target that is an expression over a label is a number: a
      // byte displacement from the next instruction.
      {.name = "branch to a label expression takes its value as a displacement",
       .files = {{"main.asm", "nop\nback: nop\n beq r1,r2,back+4\n"}},
       .out = e2e::clean_run(),
       .image = "00 00 00 00 00 00 00 00 10 22 00 02"},
      {.name = "too few names the statement's line",
       .files = {{"main.asm", "nop\n; comment\nadd r1,r2\nnop\n"}},
       .out = RUN_START + "\nmain.asm: Error in line 3 : Too few parameters!\n",
       .status = 255,
       .image = {}},
      {.name = "too many on the last line without line feed",
       .files = {{"main.asm", "nop\nnop r1"}},
       .out = RUN_START + "\nmain.asm: Error in line 2 : Too many parameters!\n",
       .status = 255,
       .image = {}},
      {.name = "bad operand stops pass 3",
       .files = {{"main.asm", "nop\nadd r1,r2,r99 ; comment\n"}},
       .out = PASS3 + "\nmain.asm: Error in line 2 : Par3 >r99< not of required size/type\n",
       .status = 255,
       .image = {},
       .body_left = true},
      {.name = "branch to an undefined name stops pass 3",
       .files = {{"main.asm", "nop\n beq r1,r2,nowhere\n"}},
       .out = PASS3 + "\nmain.asm: Error in line 2 : Par3 >nowhere< not of required size/type\n",
       .status = 255,
       .image = {},
       .body_left = true},
      {.name = "bad operand in an include file names that file's line",
       .files = {{"main.asm", "nop\n.include \"sub.inc\"\n"}, {"sub.inc", "nop\naddi r1,r2,70000\n"}},
       .out = e2e::heading("main.asm") + "\nPass1 \nInclude File: sub.incok!\nPass2 ok!\nPass3 "
              "\n1.Include-File: Error in line 2 : Par3 >70000< not of required size/type\n",
       .status = 255,
       .image = {},
       .body_left = true},
      // A memory operand is offset(base): each of these forms is read twice,
      // so that pass 3 meets the second through what it kept of the first.
      {.name = "memory operands of every valid form",
       .files = {{"main.asm",
                  "top: lw r8,0(r29)\nlw r8,-4(r29)\nlw r8,(r29)\nlw r8,4+4(r29)\nlw r8,top(r1)\n"
                  "lw r8,0(r29)\nlw r8,-4(r29)\nlw r8,(r29)\nlw r8,4+4(r29)\nlw r8,top(r1)\n"}},
       .out = e2e::clean_run(),
       .image = "8F A8 00 00 8F A8 FF FC 8F A8 00 00 8F A8 00 08 8C 28 00 00 "
                "8F A8 00 00 8F A8 FF FC 8F A8 00 00 8F A8 00 08 8C 28 00 00"},
      {.name = "memory operand with ABI names as bases",
       .files = {{"main.asm", "lw t0,-4($sp)\nsw $ra,8(sp)\nlw t0,($sp)\n"}},
       .out = e2e::clean_run(),
       .image = "8F A8 FF FC AF BF 00 08 8F A8 00 00",
       .args = {"--extended", "main.asm"}},
      {.name = "memory operand fails: offset in parentheses",
       .files = {{"main.asm", "nop\nlw r8,4(r29)\nlw r8,(4)(r29)\n"}},
       .out = PASS3 + "\nmain.asm: Error in line 3 : Par2 >(4)(r29)< not of required size/type\n",
       .status = 255,
       .image = {},
       .body_left = true},
      {.name = "memory operand fails: expression in parentheses as offset",
       .files = {{"main.asm", "nop\nlw r8,4(r29)\nlw r8,(4+4)(r29)\n"}},
       .out = PASS3 + "\nmain.asm: Error in line 3 : Par2 >(4+4)(r29)< not of required size/type\n",
       .status = 255,
       .image = {},
       .body_left = true},
      {.name = "memory operand fails: text after the base",
       .files = {{"main.asm", "nop\nlw r8,4(r29)\nlw r8,8(r29)x\n"}},
       .out = PASS3 + "\nmain.asm: Error in line 3 : Par2 >8(r29)x< not of required size/type\n",
       .status = 255,
       .image = {},
       .body_left = true},
      {.name = "memory operand fails: second base",
       .files = {{"main.asm", "nop\nlw r8,4(r29)\nlw r8,8(r29)(r1)\n"}},
       .out = PASS3 + "\nmain.asm: Error in line 3 : Par2 >8(r29)(r1)< not of required size/type\n",
       .status = 255,
       .image = {},
       .body_left = true},
      {.name = "memory operand fails: offset in parentheses before $sp",
       .files = {{"main.asm", "nop\nlw r8,4(r29)\nlw r8,(4)($sp)\n"}},
       .out = PASS3 + "\nmain.asm: Error in line 3 : Par2 >(4)($sp)< not of required size/type\n",
       .status = 255,
       .image = {},
       .args = {"--extended", "main.asm"},
       .body_left = true},
      {.name = "memory operand fails: text after $sp",
       .files = {{"main.asm", "nop\nlw r8,4(r29)\nlw r8,0($sp)0\n"}},
       .out = PASS3 + "\nmain.asm: Error in line 3 : Par2 >0($sp)0< not of required size/type\n",
       .status = 255,
       .image = {},
       .args = {"--extended", "main.asm"},
       .body_left = true},
      // Words longer than any mnemonic whose first bytes are one.
      {.name = "eight-letter word that begins with j is no mnemonic",
       .files = {{"main.asm", "nop\n jabcdefg 0\n"}},
       .out = PASS3 + "\nmain.asm: Syntax Error in line 2: jabcdefg!\n",
       .status = 255,
       .image = {},
       .body_left = true},
      {.name = "nine-letter word that begins with j is no mnemonic",
       .files = {{"main.asm", "nop\n jabcdefgh 0\n"}},
       .out = PASS3 + "\nmain.asm: Syntax Error in line 2: jabcdefgh!\n",
       .status = 255,
       .image = {},
       .body_left = true},
      {.name = "ten-letter word that begins with jr is no mnemonic",
       .files = {{"main.asm", "nop\n jrabcdefgh r1\n"}},
       .out = PASS3 + "\nmain.asm: Syntax Error in line 2: jrabcdefgh!\n",
       .status = 255,
       .image = {},
       .body_left = true},
      {.name = "eleven-letter word that begins with add is no mnemonic",
       .files = {{"main.asm", "nop\n addabcdefgh r1,r2,r3\n"}},
       .out = PASS3 + "\nmain.asm: Syntax Error in line 2: addabcdefgh!\n",
       .status = 255,
       .image = {},
       .body_left = true},
      // The next line begins further on than a statement's record reaches.
      {.name = "instructions after comments longer than 255 bytes",
       .files = {{"main.asm", " addiu r1,r0,1 ; " + std::string(300, 'x') + "\n addiu r2,r0,2\n" +
                              " addiu r3,r0,3 ; " + std::string(260, 'y') + "\n addiu r4,r0,4\n"}},
       .out = e2e::clean_run(),
       .image = "24 01 00 01 24 02 00 02 24 03 00 03 24 04 00 04"},
      // A register operand that is also a symbol's name stands for the
      // symbol's value: names of one or two digits, or "r" and digits.
      {.name = "constant named by two digits gives a register its value",
       .files = {{"main.asm", "12 equ 3\n add r1,r2,12\n add r1,r2,r12\n"}},
       .out = e2e::clean_run(),
       .image = "00 43 08 20 00 43 08 20"},
      {.name = "label named by two digits gives a register its value",
       .files = {{"main.asm", "nop\n12: add r1,r2,12\n"}},
       .out = e2e::clean_run(),
       .image = "00 00 00 00 00 44 08 20"},
      {.name = "constant named by one digit gives a register its value",
       .files = {{"main.asm", "7 equ 3\n add r1,r2,7\n"}},
       .out = e2e::clean_run(),
       .image = "00 43 08 20"},
      {.name = "constant named 0 gives 0 and r0 its value",
       .files = {{"main.asm", "0 equ 3\n add r1,r2,0\n add r1,r2,r0\n"}},
       .out = e2e::clean_run(),
       .image = "00 43 08 20 00 43 08 20"},
      {.name = "constant named 9 gives a register its value",
       .files = {{"main.asm", "9 equ 3\n add r1,r2,9\n"}},
       .out = e2e::clean_run(),
       .image = "00 43 08 20"},
      {.name = "constant named r and digits leaves the digits alone a register",
       .files = {{"main.asm", "r17 equ 3\n add r1,r2,r17\n add r1,r2,17\n"}},
       .out = e2e::clean_run(),
       .image = "00 43 08 20 00 51 08 20"},
      // Operands of sixteen characters that differ in their last eight only.
      {.name = "long operands that share their first half keep their own values",
       .files = {{"main.asm", "abcdefghijklmn01 equ 1\nabcdefghijklmn02 equ 2\n"
                              " addiu r1,r0,abcdefghijklmn01\n addiu r2,r0,abcdefghijklmn02\n"
                              " addiu r3,r0,abcdefghijklmn01\n"}},
       .out = e2e::clean_run(),
       .image = "24 01 00 01 24 02 00 02 24 03 00 01"},
  };
}

class Instructions : public testing::TestWithParam<Case> {};
// A failing case gives status 255 and an empty image together with its message. It sets body_left
// when the error comes in pass 3; the two cases with too few or too many parameters end in pass 2
// and leave it unset, so a check moved from one pass to the other changes the flag as well as the
// text.
TEST_P(Instructions, Assemble) { e2e::check_case(GetParam()); }
// The test names come from the .name texts, which must therefore stay distinct: the memory operand
// failures differ only in what follows the colon, and gtest does not accept two equal names within
// one suite.
INSTANTIATE_TEST_SUITE_P(Cases, Instructions, testing::ValuesIn(instruction_cases()),
                         [](const auto& info) { return e2e::case_name(info.param); });

}  // namespace
