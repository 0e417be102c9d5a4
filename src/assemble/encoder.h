// Instruction statements: sized in pass 2, encoded in pass 3.
#pragma once

#include <cstdint>

#include "common/asm_state.h"

// Pass 2: checks the operand count of the mnemonic in s.token and reserves
// four bytes. Returns ST_DONE or ST_FAIL.
Status size_instruction(AsmState& s);
// Reads the operand tokens of the mnemonic: ST_DONE, ST_TOO_FEW, ST_TOO_MANY
// or ST_FAIL.
Status check_operand_count(AsmState& s, const char* mnemonic);
// Pass 3: reads, checks and encodes the operands and emits the word.
Status encode_instruction(AsmState& s);
// The same for a statement at the cursor that fills the rest of its line
// with a mnemonic and the operands it takes (see scan_plain_statement),
// including the end of the line that the pass loop would read next: true
// with the handler's result in `status` when the statement was such a one,
// false with nothing read otherwise.
bool size_plain_instruction(AsmState& s, Status& status);
bool encode_plain_instruction(AsmState& s, Status& status);
// Writes the bits of value into the characters of text equal to letter, the
// rightmost receiving bit 0; text is "%" and 32 pattern characters.
void fill_field(char* text, char letter, int32_t value);

// The word of a filled text ("%" and 32 characters, bit 31 first), read as
// a base-2 number: every character other than "1" counts as 0.
uint32_t read_pattern_word(const char* text);

// Where the bits of a 32-character pattern go: the bits fixed to 1 and the
// positions of the letters of each operand position.
struct PatternLayout {
  uint32_t fixed = 0;
  uint32_t lower[3] = {};  // letters a, b, c
  uint32_t upper[3] = {};  // letters A, B, C
};
PatternLayout layout_pattern(const char* pattern);
// The bits that fill_field writes for value into the positions of mask,
// placed in a word.
uint32_t place_field(uint32_t mask, int32_t value);
