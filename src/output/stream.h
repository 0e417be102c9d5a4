// The output stream: location counter, emitted-byte count and byte order.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "common/asm_state.h"

// Each emit advances s.out.location and s.out.bytes_written; with emit false nothing
// is written. `line` is the statement's line for the diagnostics of the
// alignment and of the location counter's range.
Status emit_byte(AsmState& s, int32_t value, bool emit, int32_t line);
Status emit_hword(AsmState& s, int32_t value, bool emit, int32_t line);
Status emit_word_in_full(AsmState& s, int32_t value, bool emit, int32_t line);
// The location counter names a 32-bit address and never wraps. After a
// statement it still names one: bytes are placed up to $FFFFFFFE, and a
// statement whose last byte would lie at $FFFFFFFF, or further, would leave
// it at $100000000 or beyond, which no label can be given. Whether `count`
// more bytes fit.
inline bool location_fits(const AsmState& s, uint64_t count) {
  return count <= UINT32_MAX - static_cast<uint32_t>(s.out.location);
}
// The diagnostic of bytes that do not fit, naming `line`; ST_FAIL.
[[gnu::cold]] Status location_passes_top(AsmState& s, int32_t line);
// Moves s.out.location and s.out.bytes_written on by count when the bytes fit (the
// image's byte count is 32-bit two's complement and wraps), else ST_FAIL
// after the diagnostic naming `line` with nothing moved. Every emit comes
// here before it writes.
inline Status advance_location(AsmState& s, uint64_t count, int32_t line) {
  if (!location_fits(s, count)) [[unlikely]] {
    return location_passes_top(s, line);
  }
  const auto n = static_cast<uint32_t>(count);
  s.out.location = static_cast<int32_t>(static_cast<uint32_t>(s.out.location) + n);
  s.out.bytes_written = static_cast<int32_t>(static_cast<uint32_t>(s.out.bytes_written) + n);
  return ST_OK;
}
// A word at an aligned location, the usual case, goes straight into the
// body's buffer; any other through emit_word_in_full.
inline Status emit_word(AsmState& s, int32_t value, bool emit, int32_t line) {
  if constexpr (std::endian::native == std::endian::little) {
    if ((static_cast<uint32_t>(s.out.location) & 3u) == 0 && location_fits(s, 4)) {
      const auto v = static_cast<uint32_t>(value);
      // Big-endian bytes, or each 16-bit unit's two bytes exchanged.
      if (!emit ||
          (s.observer == nullptr &&
           s.out.stream.try_put4(s.out.big_endian ? __builtin_bswap32(v) : std::rotl(v, 16)))) {
        return advance_location(s, 4, line);
      }
    }
  }
  return emit_word_in_full(s, value, emit, line);
}
// One header byte to the image stream, in the byte order in force.
Status write_header_byte(AsmState& s, int32_t value, WriteStream& stream);
// ST_DONE when s.out.location is a multiple of n (2, 4 or 8), else ST_FAIL,
// after a diagnostic naming `line` unless silent.
Status check_align(AsmState& s, int n, bool silent, int32_t line);
// Zero bytes until s.out.location is a multiple of n.
Status align_fill(AsmState& s, int n, bool emit, int32_t line);
// Pass 3's closing fill: zero bytes after the last statement until the
// location is a multiple of four, so that the image holds whole words. They
// belong to no statement and nothing follows them: they may take the bytes
// up to $FFFFFFFF, and the counter is left where the last statement left it.
Status close_image(AsmState& s);

// The same byte `count` times, each byte counted, ordered and kept pending
// like one of emit_byte, without a call per byte.
Status emit_fill(AsmState& s, uint8_t value, uint32_t count, bool emit, int32_t line);
// A block of bytes in order, each counted, ordered and kept pending like
// one of emit_byte.
Status emit_bytes(AsmState& s, const uint8_t* data, size_t size, bool emit, int32_t line);
