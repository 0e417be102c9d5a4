// Pseudo-instructions of the extended language: each a fixed expansion into
// one or two rows of the instruction table, sized in pass 2 and expanded
// in pass 3.
#pragma once

#include <cstdint>

#include "common/asm_state.h"

// The words a pseudo-instruction expands to.
struct Expansion {
  int count = 0;
  uint32_t words[2] = {};
};

// Whether the word is the mnemonic of a pseudo-instruction.
bool is_pseudo(const char* mnemonic);
// Whether the pseudo-instruction is a branch (b, beqz, bnez): whether its
// first instruction is one (see insn_has_delay_slot).
bool pseudo_transfers_control(const char* mnemonic);
// Pass 2: reads the operand tokens of the pseudo-instruction in s.scan.token and
// the end of its line: ST_DONE with the number of its words and the line
// that their diagnostics name, or ST_FAIL after the message. A value that
// decides the number of words counts only when it is known by now.
Status size_pseudo(AsmState& s, int& words, int32_t& line);
// Pass 3: the words of the pseudo-instruction in s.scan.token, its operands read
// as tokens up to, not including, the end of the line: as many as pass 2
// reserved (`reserved`; 0 when that is not known, then as few as its value
// needs). ST_DONE, or ST_FAIL after the message.
Status expand_pseudo(AsmState& s, int reserved, Expansion& expansion);
