// The GNU syntax's statement layer: labels, symbols, directives, sections
// and instructions in two passes (sizes and labels, then bytes), laid out
// by the fixed section script and written through the shared output stream.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/asm_state.h"
#include "output/symbol_file.h"

namespace gnu {

struct GnuOptions {
  uint64_t origin = 0x80000400;
  // Constants defined before the first line, in order.
  std::vector<std::pair<std::string, int64_t>> definitions;
  // The source's text when it was read before the passes (the output of
  // the C preprocessor); null to read the source.
  const std::string* text = nullptr;
};

// Assembles the source of s.run.source_path (its text kept in s.source_text when
// the work file was made from it) and writes the image's body into
// s.run.body_path through s.out.stream, from the origin on. Diagnostics go to the
// console's error channel as "FILE:LINE: Error: TEXT"; every error of the run
// is reported. ST_OK, or ST_FAIL with no body written. After a run that
// succeeded, every symbol the source defined goes to `symbols` when given.
// An observer in s.observer hears of the texts, statements and bytes of
// the second pass.
Status assemble(AsmState& s, const GnuOptions& options, SymbolList* symbols = nullptr);

// The value of a number as the GNU syntax writes it (0x.., 0b.., 0.., decimal,
// with a leading minus); false for any other text.
bool parse_number(const std::string& text, int64_t& value);

}  // namespace gnu
