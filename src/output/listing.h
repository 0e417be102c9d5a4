// The listing: every source line with the file and line it came from, the
// location at which it starts and the bytes it emitted. Set as the state's
// observer, a Listing notes the include files of pass 1 and each statement
// of pass 3 with its bytes; the work text is kept and walked once the run has
// succeeded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/asm_state.h"

// Bytes kept per statement; the rest are only counted.
inline constexpr int LISTING_SHOWN = 8;
// The offset of the note that takes the closing fill of pass 3.
inline constexpr uint64_t LISTING_END = PassObserver::CLOSING_FILL;

struct ListingNote {
  uint64_t offset = 0;     // work-text offset of the statement's first word
  int32_t location = 0;    // the location before the statement
  uint8_t shown = 0;       // bytes kept in `first`
  uint64_t count = 0;      // bytes the statement emitted
  uint8_t first[LISTING_SHOWN] = {};
};

struct Listing;

// What a listing notes of the passes (see PassObserver).
void listing_include(Listing& listing, const char* name);
void listing_statement(Listing& listing, uint64_t offset, int32_t location);
void listing_bytes(Listing& listing, const uint8_t* bytes, size_t size);
void listing_fill(Listing& listing, uint8_t value, uint64_t count);

struct Listing final : PassObserver {
  std::vector<std::string> include_names;  // in expansion order
  std::vector<ListingNote> notes;          // in the order of the text
  std::string text;                        // the work text pass 3 walked

  void include(const char* name) override { listing_include(*this, name); }
  void statement(uint64_t offset, int32_t location) override {
    listing_statement(*this, offset, location);
  }
  void bytes(const uint8_t* data, size_t size) override { listing_bytes(*this, data, size); }
  void fill(uint8_t value, uint64_t count) override { listing_fill(*this, value, count); }
  void walked(std::string_view walked_text) override { text.assign(walked_text); }
};

// Writes the listing of this run, its main source named s.run.source_path.
// ST_OK, or ST_FAIL after a message.
Status write_listing(AsmState& s, const Listing& listing, const std::string& path);
