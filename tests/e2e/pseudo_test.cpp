// The pseudo-instructions of the extended language seen from outside: their
// words, the words pass 2 reserves for li, their messages, and names that
// keep the meaning the default language gives them.
#include <gtest/gtest.h>

#include "e2e/harness.h"

using e2e::Case;

namespace {

const std::vector<std::string> EXTENDED = {"--extended", "main.asm"};
const std::string RUN_START = e2e::heading("main.asm") + "\nPass1 ok!\nPass2 ";
const std::string PASS3 = RUN_START + "ok!\nPass3 ";

std::vector<Case> pseudo_cases() {
  return {
      {.name = "each one-word expansion",
       .files = {{"main.asm",
                  "top: move r3,r4\n neg r7,r8\n not r9,r10\n b top\n beqz r5,ahead\n"
                  " bnez r6,top\nahead: nop\n"}},
       .out = e2e::clean_run(),
       .image = "00 80 18 25 00 08 38 22 01 40 48 27 10 00 FF FC 10 A0 00 01 14 C0 FF FA "
                "00 00 00 00",
       .args = EXTENDED},
      // The r0 of an expansion is the register, whatever a symbol of that
      // name holds; the user's operands are read as any register operand.
      {.name = "an expansion's own r0 is register 0 beside a constant named r0",
       .files = {{"main.asm", "r0 equ 7\nmove r1,r2\nnot r0,r0\nli r3,$12345678"}},
       .out = e2e::clean_run(),
       .image = "00 40 08 25 00 E0 38 27 3C 03 12 34 34 63 56 78",
       .args = EXTENDED},
      // A value that pass 2 does not know yet takes lui and ori, and pass 3 keeps
      // both words although the value would fit one.
      {.name = "li of names defined below takes two words",
       .files = {{"main.asm", "li r1,below\nli r2,K\nbelow: nop\nK equ 5\n"}},
       .out = e2e::clean_run(),
       .image = "3C 01 00 00 34 21 00 10 3C 02 00 00 34 42 00 05 00 00 00 00",
       .args = EXTENDED},
      {.name = "li of names defined above takes the one word that fits",
       .files = {{"main.asm",
                  "K equ -2\nabove: li r1,above\n li r2,K\n li r3,K+$10000\n"
                  " li r4,K*$FFFF8000\n"}},
       .out = e2e::clean_run(),
       .image = "24 01 00 00 24 02 FF FE 34 03 FF FE 3C 04 00 01",
       .args = EXTENDED},
      {.name = "la of a label and of an expression over it",
       .files = {{"main.asm", "nop\nhere: la r5,here\n la r6,here+$18000\n"}},
       .out = e2e::clean_run(),
       .image = "00 00 00 00 3C 05 00 00 24 A5 00 04 3C 06 00 02 24 C6 80 04",
       .args = EXTENDED},
      {.name = "li whose value grows between the passes stops the run",
       .files = {{"main.asm", " li r1,5\n.org $12344\n5: nop\n"}},
       .out = PASS3 +
              "\nmain.asm: Error in line 1 : Value of li needs more words than were reserved "
              "for it! Define the names it uses above it.\n",
       .status = 255,
       .image = {},
       .args = EXTENDED,
       .body_left = true},
      {.name = "pseudo-instruction with too few operands",
       .files = {{"main.asm", "nop\nli r1\n"}},
       .out = RUN_START + "\nmain.asm: Error in line 2 : Too few parameters!\n",
       .status = 255,
       .image = {},
       .args = EXTENDED},
      {.name = "pseudo-instruction with too many operands",
       .files = {{"main.asm", "nop\nmove r1,r2,r3 ; three\n"}},
       .out = RUN_START + "\nmain.asm: Error in line 2 : Too many parameters!\n",
       .status = 255,
       .image = {},
       .args = EXTENDED},
      {.name = "pseudo-instruction on an odd address",
       .files = {{"main.asm", ".byte 1\nla r1,0\n"}},
       .out = RUN_START + "\nmain.asm: Error in line 2 : Word on word-odd address. Use .align4!\n",
       .status = 255,
       .image = {},
       .args = EXTENDED},
      {.name = "pseudo-instruction's register out of range names its operand",
       .files = {{"main.asm", "nop\nmove r1,r99\n"}},
       .out = PASS3 + "\nmain.asm: Error in line 2 : Par2 >r99< not of required size/type\n",
       .status = 255,
       .image = {},
       .args = EXTENDED,
       .body_left = true},
      {.name = "b beyond a branch's reach",
       .files = {{"main.asm", "b far\n.org $100000\nfar: nop\n"}},
       .out = PASS3 + "\nmain.asm: Error in line 1 : Par1 >far< not of required size/type\n",
       .status = 255,
       .image = {},
       .args = EXTENDED,
       .body_left = true},
      {.name = "la's expression is evaluated with its messages",
       .files = {{"main.asm", "nop\nla r1,(1+2\n"}},
       .out = PASS3 + "\nmain.asm: Parathensis Error in line 2!"
                      "\nmain.asm: Error in line 2 : Par2 >(1+2< not of required size/type\n",
       .status = 255,
       .image = {},
       .args = EXTENDED,
       .body_left = true},
      {.name = "li's division by zero is reported in pass 3",
       .files = {{"main.asm", "li r1,1/0\n"}},
       .out = PASS3 + "\nmain.asm: Division by zero in line 1!"
                      "\nmain.asm: Error in line 1 : Par2 >1/0< not of required size/type\n",
       .status = 255,
       .image = {},
       .args = EXTENDED,
       .body_left = true},
      {.name = "without the option a pseudo-instruction is no statement",
       .files = {{"main.asm", "nop\nli r1,5\n"}},
       .out = PASS3 + "\nmain.asm: Syntax Error in line 2: li!\n",
       .status = 255,
       .image = {},
       .body_left = true},
  };
}

class Pseudo : public testing::TestWithParam<Case> {};

TEST_P(Pseudo, Assemble) { e2e::check_case(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Cases, Pseudo, testing::ValuesIn(pseudo_cases()),
                         [](const auto& info) { return e2e::case_name(info.param); });

// Words that the extended language makes mnemonics keep the meaning the
// default language gives them: a constant before "equ", a label before a
// colon, a constant's name in an operand. Both languages give one result.
TEST(PseudoNames, KeepTheirDefaultMeaning) {
  const std::string source =
      "b equ 5\nmove: addiu r1,r0,b\nli equ 3\n ori r2,r0,li\nla: j move\n .word la+not\n"
      "not equ 8\n";
  const std::string image = "24 01 00 05 34 02 00 03 08 00 00 00 00 00 00 10";
  for (bool extended : {false, true}) {
    SCOPED_TRACE(extended ? "--extended" : "default");
    Case c{.name = "names", .files = {{"main.asm", source}}, .out = e2e::clean_run(), .image = image};
    if (extended) c.args = EXTENDED;
    e2e::check_case(c);
  }
}

}  // namespace
