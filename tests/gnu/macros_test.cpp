// GNU's macros expanded into words: one case for each way an expansion is
// chosen, with the words the GNU assembler gives for it (-march=vr4300
// -mabi=o64, .set noreorder), and the messages GNU prints for misuse.
#include <gtest/gtest.h>

#include <vector>

#include "gnu/macro_cases.h"

namespace {

using namespace gnu_test;
using gnu::MacroExpansion;

// One row pairs a statement with the exact words expected of it, in order. An empty list does not
// mean an expansion of no words: it marks a statement the expander must refuse. A branch that
// shrinks to a nop is still one word, 0x00000000, so the two cannot be confused.
struct WordsCase {
  MacroStatement statement;
  std::vector<uint32_t> words;
};

// Expands a statement that must succeed and returns a copy of its words. The checks here are
// EXPECT because a fatal ASSERT cannot be used in a function that returns a value; after a failure
// the words are still returned and the caller's comparison reports them too.
std::vector<uint32_t> expand(const MacroStatement& s) {
  MacroExpansion e;
  // "sym" only fills the place of an operand not known yet in the failure text; it has no effect
  // on the expansion.
  EXPECT_TRUE(gnu::expand_gnu_macro(s, e)) << gnu_text(s, "sym");
  EXPECT_FALSE(e.failed()) << gnu_text(s, "sym");
  // Two pointers select the vector's range constructor, so just the first e.count words are taken,
  // and they are copied before e goes out of scope.
  return {e.words, e.words + e.count};
}

// Branches stand at 4 and go to 0, as in `L: nop` followed by the macro.
TEST(GnuMacros, ExpandIntoTheWordsOfTheGnuAssembler) {
  // The target is address 0, and a branch counts words from its delay slot. A one-word branch at 4
  // has its slot at 8, so the offset is (0 - 8) / 4 = -2, or 0xfffe. Each word placed before the
  // branch moves it on by one: blt of two registers is slt then bne, giving 0xfffd, and ble with
  // 32767 has two words in front, giving 0xfffc.
  const MacroOperand L = Later(0);
  // Some rows turn on sign extension. For la of 0x1800c the low half 0x800c is added as a negative
  // number, so the upper half is 2 and not 1. sub of 32768 becomes addi of -32768, but sub of
  // -32768 would need +32768, which addi cannot hold, so it goes through $at. Registers are 64
  // bits wide: and with -1 loads $at in one word, while 0xffffffff needs lui and a shift to clear
  // the upper half. When the base is also the destination, $at holds the address so that the base
  // is not overwritten before it is added.
  const WordsCase cases[] = {
      // li: addiu, ori, lui, lui+ori; 0x80000000 sign-extends as lui.
      {statement("li", {R(8), K(-32768)}), {0x24088000}},
      {statement("li", {R(8), K(0xffff)}), {0x3408ffff}},
      {statement("li", {R(8), K(0x10000)}), {0x3c080001}},
      {statement("li", {R(8), K(-32769)}), {0x3c08ffff, 0x35087fff}},
      {statement("li", {R(8), K(0x80000000)}), {0x3c088000}},
      {statement("li", {R(8), K(0xffffffff)}), {0x2408ffff}},
      // A value not known yet: one addiu of its low 16 bits.
      {statement("li", {R(8), Later(0x12345)}), {0x24082345}},
      // dli: 64-bit values.
      {statement("dli", {R(8), K(0x80000000)}), {0x34088000, 0x00084438}},
      {statement("dli", {R(8), K(0xffffffff)}), {0x3c08ffff, 0x0008403e}},
      {statement("dli", {R(8), K(0x123456789)}),
       {0x24080001, 0x00084438, 0x35082345, 0x00084438, 0x35086789}},
      {statement("dli", {R(8), K(0x7fffffffffffffff)}), {0x2408ffff, 0x0008407a}},
      {statement("dli", {R(8), K(0xffff00000000)}), {0x3408ffff, 0x0008403c}},
      {statement("dli", {R(8), K(static_cast<int64_t>(0xffff000000000000))}),
       {0x3408ffff, 0x0008443c}},
      // la: a constant as li, a later value by %hi/%lo, a base added.
      {statement("la", {R(8), K(0x8000)}), {0x34088000}},
      {statement("la", {R(8), K(0x80000400)}), {0x3c088000, 0x35080400}},
      {statement("la", {R(8), Later(0x80000400)}), {0x3c088000, 0x25080400}},
      {statement("la", {R(8), Later(0x1800c)}), {0x3c080002, 0x2508800c}},
      {statement("la", {R(8), Mem(true, 4, 9)}), {0x25280004}},
      {statement("la", {R(8), Mem(true, 0x12348, 9)}), {0x3c080001, 0x35082348, 0x01094021}},
      {statement("la", {R(8), Mem(true, 0x12345, 8)}), {0x3c010001, 0x34212345, 0x00284021}},
      {statement("move", {R(8), R(9)}), {0x01204025}},
      {statement("b", {L}, 4), {0x1000fffe}},
      {statement("bal", {L}, 8), {0x0411fffd}},
      {statement("beqz", {R(8), L}, 12), {0x1100fffc}},
      {statement("bnez", {R(8), L}, 16), {0x1500fffb}},
      {statement("neg", {R(8), R(9)}), {0x00094022}},
      {statement("negu", {R(8), R(9)}), {0x00094023}},
      {statement("not", {R(8), R(9)}), {0x01204027}},
      {statement("neg", {R(8)}), {0x00084022}},
      {statement("abs", {R(8), R(9)}), {0x05210002, 0x01204025, 0x00094022}},
      {statement("abs", {R(8), R(8)}), {0x05010002, 0x00000000, 0x00084022}},
      {statement("mul", {R(8), R(9), R(10)}), {0x012a0019, 0x00004012}},
      {statement("mul", {R(8), R(9), K(5)}), {0x24010005, 0x01210018, 0x00004012}},
      {statement("mul", {R(8), R(9), K(0xffffffff)}), {0x2401ffff, 0x01210018, 0x00004012}},
      {statement("jal", {Later(0x80000400)}), {0x0c000100}},
      {statement("j", {Later(0x80000400)}), {0x08000100}},
      {statement("jalr", {R(25)}), {0x0320f809}},
      {statement("break", {}), {0x0000000d}},
      {statement("syscall", {}), {0x0000000c}},
      // Comparing branches: $0 and immediates of 0 and 1 take one branch.
      {statement("blt", {R(8), R(9), L}, 4), {0x0109082a, 0x1420fffd}},
      {statement("blt", {R(8), R(0), L}, 4), {0x0500fffe}},
      {statement("blt", {R(0), R(9), L}, 4), {0x1d20fffe}},
      {statement("blt", {R(8), K(1), L}, 4), {0x1900fffe}},
      {statement("ble", {R(8), R(9), L}, 4), {0x0128082a, 0x1020fffd}},
      {statement("ble", {R(8), K(32767), L}, 4), {0x34018000, 0x0101082a, 0x1420fffc}},
      {statement("ble", {R(8), K(0xffffffff), L}, 4),
       {0x34018000, 0x00010c78, 0x0101082a, 0x1420fffb}},
      {statement("bgt", {R(8), K(-1), L}, 4), {0x0501fffe}},
      {statement("bge", {R(8), K(0x80000000), L}, 4),
       {0x34018000, 0x00010c38, 0x0101082a, 0x1020fffb}},
      {statement("bltu", {R(8), R(0), L}, 4), {0x00000000}},
      {statement("bltu", {R(0), R(9), L}, 4), {0x1409fffe}},
      {statement("bleu", {R(8), K(-1), L}, 4), {0x00000000}},
      {statement("bgeu", {R(8), K(-1), L}, 4), {0x2d01ffff, 0x1020fffd}},
      {statement("bgtu", {R(8), K(0), L}, 4), {0x1500fffe}},
      // ALU instructions with an immediate, and two operands for three.
      {statement("and", {R(8), R(9), K(0xff)}), {0x312800ff}},
      {statement("and", {R(8), R(9), K(-1)}), {0x2401ffff, 0x01214024}},
      {statement("and", {R(8), R(9), K(0xffffffff)}), {0x3c01ffff, 0x0001083e, 0x01214024}},
      {statement("nor", {R(8), R(9), K(0xff)}), {0x352800ff, 0x01004027}},
      {statement("add", {R(8), R(9), K(32768)}), {0x34018000, 0x01214020}},
      {statement("addu", {R(8), R(9), K(-5)}), {0x2528fffb}},
      {statement("sub", {R(8), R(9), K(32768)}), {0x21288000}},
      {statement("sub", {R(8), R(9), K(-32768)}), {0x24018000, 0x01214022}},
      {statement("subu", {R(8), R(9), K(5)}), {0x2528fffb}},
      {statement("slt", {R(8), R(9), K(0x8000)}), {0x34018000, 0x0121402a}},
      {statement("addiu", {R(8), K(4)}), {0x25080004}},
      {statement("addu", {R(8), R(9)}), {0x01094021}},
      {statement("sll", {R(8), K(2)}), {0x00084080}},
      {statement("and", {R(8), K(0xff)}), {0x310800ff}},
      {statement("sub", {R(8), K(5)}), {0x2108fffb}},
      // Loads build the address in their own register, stores in $at.
      {statement("lw", {R(8), Later(0x12345)}), {}},
      {statement("lw", {R(8), Mem(false, 0x12345)}), {0x3c080001, 0x8d082345}},
      {statement("lw", {R(8), Mem(false, 0x18000, 9)}), {0x3c080002, 0x01094021, 0x8d088000}},
      {statement("lw", {R(8), Mem(false, 0x12345, 8)}), {0x3c010001, 0x00280821, 0x8c282345}},
      {statement("lw", {R(0), Mem(false, 0x12345)}), {0x3c010001, 0x8c202345}},
      {statement("lw", {R(8), Mem(true, 0x1234)}), {0x8c081234}},
      {statement("lw", {R(8), Mem(true, 0xffff8000, 9)}), {0x8d288000}},
      {statement("sw", {R(8), Mem(false, 0x80000400)}), {0x3c018000, 0xac280400}},
      {statement("ld", {R(8), Mem(true, 0x80000400)}), {0x3c088000, 0xdd080400}},
      {statement("sdc1", {F(2), Mem(false, 0x12345, 9)}), {0x3c010001, 0x00290821, 0xf4222345}},
      {statement("lwc1", {F(2), Mem(false, 0x12345)}), {0x3c010001, 0xc4222345}},
  };
  for (const WordsCase& c : cases) {
    // The refused statement is checked apart, since expand() itself expects success and would
    // report a failure for it.
    if (c.words.empty()) {
      // A value, not an address, is no operand of a load.
      MacroExpansion e;
      EXPECT_FALSE(gnu::expand_gnu_macro(c.statement, e)) << gnu_text(c.statement, "sym");
      continue;
    }
    // A mismatch does not end the loop, so one run shows each row that differs.
    EXPECT_EQ(expand(c.statement), c.words) << gnu_text(c.statement, "sym");
  }
}

// An instruction as written is left to the instruction table.
TEST(GnuMacros, InstructionsAsWrittenAreNoMacros) {
  // Each of these lies close to a macro: a load whose offset fits in 16 bits, the full
  // three-operand forms of addu and addiu, jalr with both registers written, and li with its value
  // left out.
  for (const MacroStatement& s :
       {statement("lw", {R(8), Mem(true, 4, 9)}), statement("addu", {R(8), R(9), R(10)}),
        statement("addiu", {R(8), R(9), K(4)}), statement("sllv", {R(8), R(9)}),
        statement("nop", {}), statement("jalr", {R(31), R(25)}), statement("li", {R(8)})}) {
    MacroExpansion e;
    // The two functions must agree: what is_gnu_macro turns down, expand_gnu_macro must turn down
    // as well, leaving the count at 0 so that no stray words are emitted.
    EXPECT_FALSE(gnu::is_gnu_macro(s)) << gnu_text(s, "sym");
    EXPECT_FALSE(gnu::expand_gnu_macro(s, e));
    EXPECT_EQ(e.count, 0);
  }
}

// A misused macro is still a macro: the expander returns true and reports the trouble as a
// message, whereas false is kept for statements that are not macros at all.
struct MessageCase {
  MacroStatement statement;
  // True for an error, false for a warning; the warnings here are for branches whose condition
  // always holds, such as an unsigned register being at least 0.
  bool error;
  // Compared whole, without a file name or severity in front. The opening also matters: an error
  // starting with "branch " is expected to have needs_addresses set, while the always-true
  // warnings start the same way and are expected without it.
  const char* text;
  int words;  // as many as the statement keeps, so later addresses hold
};

TEST(GnuMacros, MisusePrintsTheMessagesOfTheGnuAssembler) {
  const MacroOperand L = Later(0);
  // The numbers in the texts follow from the operands. For b at 0 the delay slot is at 4, so the
  // target 0x20004 is 0x20000 = 131072 bytes away, one word past the furthest reach of 32767 * 4 =
  // 131068. The li value -0x100000001 is printed as its 64-bit pattern, 0xfffffffeffffffff.
  // Without $at the word counts stay those of the normal expansion, such as lui, ori and and for
  // 0x12345.
  const MessageCase cases[] = {
      {statement("sw", {R(8), Mem(false, 0)}, 0, false), true,
       "macro used $at after \".set noat\"", 2},
      {statement("blt", {R(8), K(5), L}, 4, false), true, "macro used $at after \".set noat\"",
       2},
      {statement("and", {R(8), R(9), K(0x12345)}, 0, false), true,
       "macro used $at after \".set noat\"", 3},
      {statement("lw", {R(8), Mem(false, 0, 8)}, 0, false), true,
       "macro used $at after \".set noat\"", 3},
      {statement("li", {R(8), K(0x100000000)}), true, "number (0x100000000) larger than 32 bits",
       1},
      {statement("li", {R(8), K(-0x100000001)}), true,
       "number (0xfffffffeffffffff) larger than 32 bits", 1},
      {statement("blt", {R(8), Later(5), L}, 4), true, "operand 2 must be constant", 1},
      {statement("and", {R(8), R(9), Later(5)}), true, "operand 3 must be constant", 1},
      {statement("mul", {R(8), R(9), Later(5)}), true, "operand 3 must be constant", 1},
      {statement("andi", {R(8), K(-1)}), true, "operand 2 out of range", 1},
      {statement("beqz", {R(8), Later(5)}, 0), true, "branch to misaligned address (0x5)", 1},
      {statement("b", {Later(0x20004)}, 0), true,
       "branch out of range: the target is 131072 bytes from the delay slot, a branch reaches "
       "-131072 to +131068",
       1},
      {statement("bgeu", {R(8), K(0), L}, 4), false, "branch bgeu is always true", 1},
      {statement("bleu", {R(0), K(5), L}, 4), false, "branch bleu is always true", 1},
      {statement("bgtu", {R(8), K(-1), L}, 4), false, "branch bgtu is always true", 1},
      {statement("ble", {R(8), K(0x7fffffffffffffff), L}, 4), false, "branch ble is always true",
       1},
      {statement("bge", {R(8), K(INT64_MIN), L}, 4), false, "branch bge is always true", 1},
  };
  for (const MessageCase& c : cases) {
    MacroExpansion e;
    ASSERT_TRUE(gnu::expand_gnu_macro(c.statement, e)) << gnu_text(c.statement, "sym");
    // This has to be fatal because the checks below index messages[0]. It also holds the expander
    // to a single message per misuse.
    ASSERT_EQ(e.messages.size(), 1u) << gnu_text(c.statement, "sym");
    EXPECT_EQ(e.messages[0].error, c.error) << gnu_text(c.statement, "sym");
    EXPECT_EQ(e.messages[0].text, c.text);
    // Only a branch's target needs the final addresses.
    EXPECT_EQ(e.messages[0].needs_addresses, std::string(c.text).rfind("branch ", 0) == 0 && c.error)
        << c.text;
    // Checked for errors as well as warnings: a failed statement must still take up its space, or
    // the addresses of those after it would shift.
    EXPECT_EQ(e.count, c.words) << gnu_text(c.statement, "sym");
  }
}

// Under .set noat, $at named as the register loaded is the user's to
// overwrite; a load that needs no $at is no error.
TEST(GnuMacros, NoatRefusesOnlyTheMacrosThatTakeAt) {
  // None of these needs $at as a scratch register. With $1 as the destination, lw and li build the
  // value in the register the user named; with base 9 and destination 8, lw and la can build in $8
  // without losing the base; and blt against $0 is a single branch on the sign, with no comparison
  // result to store.
  for (const MacroStatement& s :
       {statement("lw", {R(1), Mem(false, 0x12345)}, 0, false),
        statement("lw", {R(8), Mem(false, 0x12345, 9)}, 0, false),
        statement("la", {R(8), Mem(true, 0x12345, 9)}, 0, false),
        statement("li", {R(1), K(0x12345)}, 0, false),
        statement("blt", {R(8), R(0), Later(0)}, 4, false)}) {
    MacroExpansion e;
    ASSERT_TRUE(gnu::expand_gnu_macro(s, e));
    // Stricter than asking whether the expansion failed, since a mere warning would also break
    // this check.
    EXPECT_TRUE(e.messages.empty()) << gnu_text(s, "sym");
  }
}

}  // namespace
