// The instruction table: one row per mnemonic with its operand kinds and the
// 32-character bit pattern of its instruction word.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/status.h"

inline constexpr int INSN_COUNT = 154;

struct InsnEntry {
  char mnemonic[8];
  uint8_t operand_count;
  uint8_t operand_kind[3];
  char pattern[33];
};

// The rows in table order.
const InsnEntry* insn_rows();
// Prepares the table for lookups; cannot fail.
Status build_insn_table();
// Row number 0..153 of the exact mnemonic, or -1.
int find_insn(const char* text);
// The same for the `length` characters at text, which may be followed by
// anything; the 8 bytes from text on must be readable.
int find_insn_word(const char* text, size_t length);
// The operand count of the mnemonic, or 0 when it is not one.
int insn_operand_count(const char* mnemonic);
