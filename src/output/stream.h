// The output stream: location counter, emitted-byte count and byte order.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "common/asm_state.h"

// Each emit advances s.location and s.bytes_written; with emit false nothing
// is written. `line` is the statement's line for the alignment diagnostic.
Status emit_byte(AsmState& s, int32_t value, bool emit);
Status emit_hword(AsmState& s, int32_t value, bool emit, int32_t line);
Status emit_word_in_full(AsmState& s, int32_t value, bool emit, int32_t line);
// Moves s.location and s.bytes_written on by count; both are 32-bit two's
// complement and wrap.
inline void advance_location(AsmState& s, uint32_t count) {
  s.location = static_cast<int32_t>(static_cast<uint32_t>(s.location) + count);
  s.bytes_written = static_cast<int32_t>(static_cast<uint32_t>(s.bytes_written) + count);
}
// A word at an aligned location, the usual case, goes straight into the
// body's buffer; any other through emit_word_in_full.
inline Status emit_word(AsmState& s, int32_t value, bool emit, int32_t line) {
  if constexpr (std::endian::native == std::endian::little) {
    if ((static_cast<uint32_t>(s.location) & 3u) == 0) {
      const auto v = static_cast<uint32_t>(value);
      // Big-endian bytes, or each 16-bit unit's two bytes exchanged.
      if (!emit ||
          (s.observer == nullptr &&
           s.output.try_put4(s.keep_byte_order ? __builtin_bswap32(v) : std::rotl(v, 16)))) {
        advance_location(s, 4);
        return ST_OK;
      }
    }
  }
  return emit_word_in_full(s, value, emit, line);
}
// One header byte to the image stream, in the byte order in force.
Status write_header_byte(AsmState& s, int32_t value, WriteStream& stream);
// ST_DONE when s.location is a multiple of n (2, 4 or 8), else ST_FAIL,
// after a diagnostic naming `line` unless silent.
Status check_align(AsmState& s, int n, bool silent, int32_t line);
// Zero bytes until s.location is a multiple of n.
Status align_fill(AsmState& s, int n, bool emit);

// The same byte `count` times, each byte counted, ordered and held like
// one of emit_byte, without a call per byte.
Status emit_fill(AsmState& s, uint8_t value, uint32_t count, bool emit);
// A block of bytes in order, each counted, ordered and held like one of
// emit_byte.
Status emit_bytes(AsmState& s, const uint8_t* data, size_t size, bool emit);
