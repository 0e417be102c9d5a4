// Passes 2 and 3: the statement loops and their dispatch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/asm_state.h"
#include "source/scanner.h"

// The operand words of an instruction alone on its line that the look-ahead
// took, as offsets from its record's `at`: where each starts and how long it
// is, the ";", line feed or terminator after them (`stop`), and where the
// next line begins (`next`, 0 when the line ends the text or lies further
// than an offset of 8 bits reaches).
struct LineWords {
  uint8_t stop = 0;
  uint8_t next = 0;
  uint8_t start[STATEMENT_WORDS - 1] = {};
  uint8_t length[STATEMENT_WORDS - 1] = {};
};

// A statement as pass 2 found it: `at` is where the scanner stood before
// its first word, as an offset into the text, `kind` what that word begins
// and `operands` where the text after that word begins, as an offset from
// `at` (0 when it lies further than 16 bits reach). An instruction takes four
// bytes; an instruction alone on its line that the look-ahead took also holds
// the row of its mnemonic and its words. Every other statement holds its
// size: the bytes by which pass 2 advanced the location counter over it
// (NO_SIZE when the counter went back or moved by more than the field holds).
struct StatementRecord {
  static constexpr uint32_t NO_SIZE = UINT32_MAX;

  uint32_t at = 0;
  uint8_t kind = SK_UNKNOWN;
  uint8_t row = 0;
  uint16_t operands = 0;
  union {
    LineWords words{};  // kind SK_INSTRUCTION
    uint32_t size;      // every other kind
  };

  // Whether the look-ahead took the statement's words.
  bool has_words() const { return kind == SK_INSTRUCTION && words.stop != 0; }
  // The bytes by which pass 2 advanced the location counter over the statement.
  uint32_t bytes() const { return kind == SK_INSTRUCTION ? 4 : size; }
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
