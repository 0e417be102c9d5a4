// A listener to the walks of the passes, such as the listing: it hears of
// each include file that pass 1 expands, and of each statement that pass 3
// begins and the bytes it emits. A front end that reads its sources itself
// (the GNU syntax) tells instead, in the pass that places the bytes, of each
// text it walks, each statement it begins there and the bytes the statement
// places. The passes and the output stream call it through this interface,
// so they know nothing of what listens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

class PassObserver {
 public:
  // The offset given for the closing fill of pass 3, after every statement.
  static constexpr uint64_t CLOSING_FILL = UINT64_MAX;

  // Pass 1: an include file has been expanded, in expansion order.
  virtual void include(const char* name) = 0;
  // Pass 3: a statement begins at this work-text offset and location.
  virtual void statement(uint64_t offset, int32_t location) = 0;
  // Pass 3: bytes emitted, in big-endian (kept) order; or the bytes that
  // the statement begun last places.
  virtual void bytes(const uint8_t* data, size_t size) = 0;
  // Pass 3: the same byte emitted `count` times; or placed by the statement.
  virtual void fill(uint8_t value, uint64_t count) = 0;
  // Pass 3 has walked this work text to its end without a failure.
  virtual void walked(std::string_view text) = 0;

  // A front end that reads its own sources begins to walk `text`: the main
  // source or an include file, `name` as the run or the directive names it.
  // The text outlives the walk; the same text may be walked again.
  virtual void source_begins(std::string_view name, std::string_view text) = 0;
  // It has walked the text begun last to its end.
  virtual void source_ends() = 0;
  // A statement begins at `at`, its first token in the text begun last, at
  // this address (the final one, its section laid out).
  virtual void statement_at(const char* at, uint64_t address) = 0;

 protected:
  ~PassObserver() = default;
};
