// A model of the instruction table's bit patterns as text, for checking the
// encoder's field placement: a pattern's letters are overwritten by the
// bits of their operands and the text is read as a base-2 number.
#pragma once

#include <cstdint>
#include <cstring>

#include "assemble/insn_table.h"
#include "common/kinds.h"

// Writes the bits of value into the characters of text equal to letter, the
// rightmost receiving bit 0; text is "%" and 32 pattern characters.
inline void fill_field(char* text, char letter, int32_t value) {
  for (int i = 32; i >= 1; --i) {
    if (text[i] != letter) continue;
    text[i] = (value & 1) ? '1' : '0';
    value >>= 1;
  }
}

// The word of a filled text ("%" and 32 characters, bit 31 first), read as
// a base-2 number: every character other than "1" counts as 0.
inline uint32_t read_pattern_word(const char* text) {
  uint32_t word = 0;
  for (int i = 1; i <= 32; ++i) word = (word << 1) | (text[i] == '1' ? 1u : 0u);
  return word;
}

// The operand count of the mnemonic, or 0 when it is not one.
inline int insn_operand_count(const char* mnemonic) {
  const int row = find_insn(mnemonic);
  return row < 0 ? 0 : insn_rows()[row].operand_count;
}

// The kind of operand i (0..2) of the mnemonic, or OP_NONE.
inline int insn_operand_kind(const char* mnemonic, int i) {
  const int row = find_insn(mnemonic);
  if (row < 0 || i < 0 || i > 2) return OP_NONE;
  return insn_rows()[row].operand_kind[i];
}

// Copies the 32 pattern characters of the mnemonic and the terminator into
// dest (33 bytes); an empty text for an unknown mnemonic.
inline void copy_insn_pattern(const char* mnemonic, char* dest) {
  const int row = find_insn(mnemonic);
  if (row < 0) {
    dest[0] = '\0';
    return;
  }
  std::memcpy(dest, insn_rows()[row].pattern, sizeof insn_rows()[row].pattern);
}
