// Instruction statements seen from outside: the words, and the messages of
// both passes with the lines they name.
#include <gtest/gtest.h>

#include "e2e/harness.h"

using e2e::Case;

namespace {

const std::string kRunStart = e2e::heading("main.asm") + "\nPass1 ok!\nPass2 ";
const std::string kPass3 = kRunStart + "ok!\nPass3 ";

std::vector<Case> instruction_cases() {
  return {
      {.name = "branches and jumps through labels in both directions",
       .files = {{"main.asm", "top: beq r1,r2,ahead\nnop\nahead: bne r0,r0,top\nj later\nlater: nop\n"}},
       .out = e2e::clean_run(),
       .image = "10 22 00 01 00 00 00 00 14 00 FF FD 08 00 00 04 00 00 00 00"},
      {.name = "too few names the statement's line",
       .files = {{"main.asm", "nop\n; comment\nadd r1,r2\nnop\n"}},
       .out = kRunStart + "\nmain.asm: Error in line 3 : Too few parameters!\n",
       .status = 255,
       .image = {}},
      {.name = "too many on the last line without line feed",
       .files = {{"main.asm", "nop\nnop r1"}},
       .out = kRunStart + "\nmain.asm: Error in line 2 : Too many parameters!\n",
       .status = 255,
       .image = {}},
      {.name = "bad operand stops pass 3",
       .files = {{"main.asm", "nop\nadd r1,r2,r99 ; comment\n"}},
       .out = kPass3 + "\nmain.asm: Error in line 2 : Par3 >r99< not of required size/type\n",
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
  };
}

class Instructions : public testing::TestWithParam<Case> {};
TEST_P(Instructions, Assemble) { e2e::check_case(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Cases, Instructions, testing::ValuesIn(instruction_cases()),
                         [](const auto& info) { return e2e::case_name(info.param); });

}  // namespace
