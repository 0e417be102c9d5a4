// The instruction table: one row per mnemonic with its operand kinds and the
// 32-character bit pattern of its instruction word.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/status.h"

// The rows of the default language come first; the rows after them are
// found only with the extended language (--extended).
inline constexpr int INSN_COUNT = 154;
inline constexpr int EXTENDED_INSN_COUNT = 87;
inline constexpr int INSN_ROWS = INSN_COUNT + EXTENDED_INSN_COUNT;
// The longest mnemonic and its terminator.
inline constexpr int MNEMONIC_SIZE = 10;

// Whether two mnemonics of at most MNEMONIC_SIZE bytes, terminator
// included, are the same.
constexpr bool same_mnemonic(const char* a, const char* b) {
  for (int i = 0; i < MNEMONIC_SIZE; ++i) {
    if (a[i] != b[i]) return false;
    if (a[i] == '\0') return true;
  }
  return true;
}

struct InsnEntry {
  char mnemonic[MNEMONIC_SIZE];
  uint8_t operand_count;
  uint8_t operand_kind[3];
  char pattern[33];
};

// The rows in table order, INSN_ROWS of them.
const InsnEntry* insn_rows();
// Row number 0..153 of the exact mnemonic of the default language, or -1.
int find_insn(const char* text);
// Row number of the exact mnemonic that only the extended language has
// (add.s, c.ngle.d, round.w.s, sdc1, ...), or -1; never one of the default
// language's mnemonics.
int find_extended_insn(const char* text);
// The row of the mnemonic of `row` that takes `count` operands: `row`
// itself, or with the extended language (`extended`) another form of the same
// mnemonic (syscall with none); -1 when no form takes that many.
int insn_form(int row, int count, bool extended);
// Whether the mnemonic of `row` has forms with other operand counts.
bool insn_has_forms(int row, bool extended);
// The most operands that a form of the mnemonic of `row` takes.
int insn_most_operands(int row, bool extended);
// The same for the `length` characters at text, which may be followed by
// anything; the 8 bytes from text on must be readable.
int find_insn_word(const char* text, size_t length);
// Whether the instruction of `row` is a branch or a jump, so that the word
// after it stands in its delay slot.
bool insn_has_delay_slot(int row);
