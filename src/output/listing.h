// The listing: every source line with the file and line it came from, the
// location at which it starts and the bytes it emitted. Set as the state's
// observer, a Listing notes the include files of pass 1 and each statement
// of pass 3 with its bytes; the work text is kept and walked once the run has
// succeeded. Of a front end that reads its own sources it keeps each text
// walked, where each walk begins and ends, and each statement with its bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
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

// One step of a front end's walk of its sources: a text begun (`index`
// into Listing::walks), the text begun last ended, or a statement (`index`
// into Listing::notes, its offset in the text it stands in).
struct ListingStep {
  enum Kind : uint8_t { BEGIN, END, STATEMENT };
  Kind kind = BEGIN;
  uint32_t index = 0;
};

// A text walked: its name and which of Listing::texts it is.
struct ListingWalk {
  std::string name;
  size_t text = 0;
};

struct Listing;

// What a listing notes of the passes (see PassObserver).
void listing_include(Listing& listing, const char* name);
void listing_statement(Listing& listing, uint64_t offset, int32_t location);
void listing_bytes(Listing& listing, const uint8_t* bytes, size_t size);
void listing_fill(Listing& listing, uint8_t value, uint64_t count);
void listing_source_begins(Listing& listing, std::string_view name, std::string_view text);
void listing_source_ends(Listing& listing);
void listing_statement_at(Listing& listing, const char* at, uint64_t address);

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

  // A front end that reads its own sources: every step in order, each text
  // once (by where the front end holds it), and the texts being walked.
  std::vector<ListingStep> steps;
  std::vector<ListingWalk> walks;
  std::vector<std::string> texts;
  std::map<std::pair<const char*, size_t>, size_t> text_at;
  std::vector<std::string_view> walking;

  void source_begins(std::string_view name, std::string_view walked_text) override {
    listing_source_begins(*this, name, walked_text);
  }
  void source_ends() override { listing_source_ends(*this); }
  void statement_at(const char* at, uint64_t address) override {
    listing_statement_at(*this, at, address);
  }
};

// Writes the listing of this run: of the walks a front end reported, or else
// of the work text, its main source named s.run.source_path. ST_OK, or
// ST_FAIL after a message.
Status write_listing(AsmState& s, const Listing& listing, const std::string& path);
