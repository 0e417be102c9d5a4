// The listing: every source line with the file and line it came from, the
// location at which it starts and the bytes it emitted. Pass 3 notes each
// statement and its bytes while a Listing is set in the state; the work text
// is kept and walked once the run has succeeded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/asm_state.h"

// Bytes kept per statement; the rest are only counted.
inline constexpr int LISTING_SHOWN = 8;
// The offset of the note that takes the closing fill of pass 3.
inline constexpr uint64_t LISTING_END = UINT64_MAX;

struct ListingNote {
  uint64_t offset = 0;     // work-text offset of the statement's first word
  int32_t location = 0;    // the location before the statement
  uint8_t shown = 0;       // bytes kept in `first`
  uint64_t count = 0;      // bytes the statement emitted
  uint8_t first[LISTING_SHOWN] = {};
};

struct Listing {
  std::vector<std::string> include_names;  // in expansion order
  std::vector<ListingNote> notes;          // in the order of the text
  std::string text;                        // the work text pass 3 walked
};

// Pass 1: an include file has been expanded.
void listing_include(Listing& listing, const char* name);
// Pass 3: a statement begins at this work-text offset.
void listing_statement(Listing& listing, uint64_t offset, int32_t location);
// Pass 3: bytes emitted, in big-endian (kept) order.
void listing_bytes(Listing& listing, const uint8_t* bytes, size_t size);
void listing_fill(Listing& listing, uint8_t value, uint64_t count);

// Formats the listing of a walked text; `main_name` names the main source.
std::string listing_text(const Listing& listing, const std::string& main_name);
// Writes the listing of this run. ST_OK, or ST_FAIL after a message.
Status write_listing(AsmState& s, const std::string& path);
