// Instruction statements: sized in pass 2, encoded in pass 3.
#pragma once

#include "common/asm_state.h"

// Pass 2: checks the operand count of the mnemonic in s.token and reserves
// four bytes. Returns ST_DONE or ST_FAIL.
Status size_instruction(AsmState& s);
// Reads the operand tokens of the mnemonic: ST_DONE, ST_TOO_FEW, ST_TOO_MANY
// or ST_FAIL.
Status check_operand_count(AsmState& s, const char* mnemonic);
// Pass 3: reads, checks and encodes the operands and emits the word.
Status encode_instruction(AsmState& s);
// Writes the bits of value into the characters of text equal to letter, the
// rightmost receiving bit 0; text is "%" and 32 pattern characters.
void fill_field(char* text, char letter, int32_t value);
