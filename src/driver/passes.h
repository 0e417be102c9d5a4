// Passes 2 and 3: the statement loops and their dispatch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/asm_state.h"

// An instruction alone on its line, as pass 2 found it: where the look-ahead
// stood, as an offset into the text, the row of its mnemonic, and its words
// and line end as offsets from that place; `next` is the offset of the next
// line, or 0 when the line ends the text or lies further than an offset of 8
// bits reaches.
struct InstructionLine {
  uint32_t at = 0;
  uint8_t row = 0;
  uint8_t stop = 0;
  uint8_t next = 0;
  uint8_t start[4] = {};
  uint8_t length[4] = {};
};

// What pass 2 records of a text for pass 3, kept by the run from one pass to
// the next: the instructions alone on their lines in `text`, in order, so
// that pass 3 need not look for them again; `next` is the first record pass
// 3 has not passed yet. Empty, with a null text, when nothing was kept.
struct PassRecords {
  const char* text = nullptr;
  std::vector<InstructionLine> lines;
  size_t next = 0;
};

// ST_DONE at the end of the text, ST_FAIL when a statement failed.
Status run_pass2(AsmState& s, PassRecords& records, const char* text);
// ST_OK at the end of the text (after the closing fill), ST_FAIL otherwise.
Status run_pass3(AsmState& s, PassRecords& records, const char* text);
// The passes over the work text, which is read from the work file unless it
// is held already.
Status load_and_run_pass2(AsmState& s, PassRecords& records);
Status load_and_run_pass3(AsmState& s, PassRecords& records);
