// Instruction statements: sized in pass 2, encoded in pass 3. The encoder
// gives the word; the pass emits it.
#pragma once

#include <bit>
#include <cstdint>

#include "assemble/operands.h"
#include "common/asm_state.h"

struct LineStatement;

// Pass 2: reads the operand tokens of the mnemonic in s.scan.token and the end of
// its line: ST_DONE with the line that the word's diagnostics name, or
// ST_FAIL after the message for too many or too few operands.
Status size_instruction(AsmState& s, int32_t& line);
// The same for a statement of `count` operands, whose tokens are kept in
// `operands` when it is not null.
Status size_operands(AsmState& s, int count, char (*operands)[TOKEN_SIZE], int32_t& line);
// The row of a statement alone on its line whose first word is a mnemonic
// with as many operands as the statement has further words, or -1.
int instruction_row(const LineStatement& statement);
// Whether the mnemonic in s.scan.token is a branch or a jump (see
// insn_has_delay_slot).
bool statement_transfers_control(const AsmState& s);
// Pass 3: the word of the mnemonic in s.scan.token, its operands read as tokens
// up to, not including, the end of the line. ST_DONE, or ST_FAIL after the
// message.
Status encode_instruction(AsmState& s, uint32_t& word);
// Pass 3: reads the next operand token into s.scan.token: ST_OK with its text,
// or ST_FAIL (after "Too few parameters!" at the end of the line).
Status next_operand(AsmState& s, const char*& text, size_t& length);
// The same for an instruction of `row` whose operand texts stand where they
// are, operand i at at + start[i] with length[i] characters, in a text that
// stays readable 64 bytes past each of them.
Status encode_instruction_at(AsmState& s, int row, const char* at, const uint8_t* start,
                             const uint8_t* length, uint32_t& word);

// Prints the message for operand i (0 for the first) whose `length`
// characters at text do not fit their kind, unless its procedure has printed
// one (the failure is Reported); ST_FAIL.
Status report_operand(AsmState& s, const OperandResult& failed, int i, const char* text,
                      size_t length);
// The word of an instruction of `row` whose operands have the values given,
// one per operand, none of them a memory operand: each placed in its field.
uint32_t row_word(int row, const int32_t* values);

// Where the bits of one operand field go, worked out once from the mask of
// its letters: a field whose letters stand side by side takes one shift.
// Every field of the table is one run of letters side by side.
struct FieldPlan {
  uint32_t mask = 0;
  uint8_t shift = 0;
};
FieldPlan plan_field(uint32_t mask);
// The bits of value in the positions of a field: the rightmost position
// takes bit 0, the next bit 1, and so on; bits beyond are dropped.
inline uint32_t place_field(const FieldPlan& field, int32_t value) {
  return (static_cast<uint32_t>(value) << field.shift) & field.mask;
}

// Where the bits of a 32-character pattern go: the bits fixed to 1 and the
// positions of the letters of each operand position.
struct PatternLayout {
  uint32_t fixed = 0;
  uint32_t lower[3] = {};  // letters a, b, c
  uint32_t upper[3] = {};  // letters A, B, C
};
PatternLayout layout_pattern(const char* pattern);
