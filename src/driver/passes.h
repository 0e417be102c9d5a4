// Passes 2 and 3: the statement loops and their dispatch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/asm_state.h"

// A statement as pass 2 found it: `at` is where the scanner stood before
// its first word, as an offset into the text, and `kind` what that word
// begins. An instruction alone on its line that the look-ahead took also
// holds the row of its mnemonic and its words and line end as offsets from
// `at` (`length[0]` is 0 for every other statement); `next` is the offset
// of the next line, or 0 when the line ends the text or lies further than an
// offset of 8 bits reaches. Every other statement keeps, in the bytes of
// `stop` and `next`, where its operands begin, and one of another kind than
// an instruction keeps its size in those of `start`: see operands() and
// bytes().
struct StatementRecord {
  // The size of a statement over which the location counter went back or
  // moved by more than 32 bits hold.
  static constexpr uint32_t NO_SIZE = UINT32_MAX;

  uint32_t at = 0;
  uint8_t kind = SK_UNKNOWN;
  uint8_t row = 0;
  uint8_t stop = 0;
  uint8_t next = 0;
  uint8_t start[4] = {};
  uint8_t length[4] = {};

  // Whether the look-ahead took the statement's words.
  bool has_words() const { return length[0] != 0; }
  // Where the text after the first word begins, as an offset from `at`; 0
  // when it lies further than 16 bits reach.
  uint32_t operands() const {
    if (has_words()) return static_cast<uint32_t>(start[0]) + length[0];
    return static_cast<uint32_t>(stop) | static_cast<uint32_t>(next) << 8;
  }
  // The bytes by which pass 2 advanced the location counter over the
  // statement: four for an instruction, else its size or NO_SIZE.
  uint32_t bytes() const {
    if (kind == SK_INSTRUCTION) return 4;
    return static_cast<uint32_t>(start[0]) | static_cast<uint32_t>(start[1]) << 8 |
           static_cast<uint32_t>(start[2]) << 16 | static_cast<uint32_t>(start[3]) << 24;
  }
  // For a statement whose words the look-ahead did not take: where its
  // operands begin, and (for another kind than an instruction) its size.
  void keep_operands(uint32_t offset) {
    if (offset > UINT16_MAX) offset = 0;
    stop = static_cast<uint8_t>(offset);
    next = static_cast<uint8_t>(offset >> 8);
  }
  void keep_size(uint32_t size) {
    for (int i = 0; i < 4; ++i) start[i] = static_cast<uint8_t>(size >> (8 * i));
  }
};
static_assert(sizeof(StatementRecord) == 16);

// What pass 2 records of a text for pass 3, kept by the run from one pass to
// the next: every statement in `text`, in order, so that pass 3 need not
// classify them again; `next` is the first record pass 3 has not passed
// yet. Empty, with a null text, when nothing was kept.
struct PassRecords {
  const char* text = nullptr;
  std::vector<StatementRecord> statements;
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
