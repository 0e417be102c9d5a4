// Every byte of the body passes through here, big-endian (in the order
// written) or byte-swapped (the two bytes of each 16-bit unit exchanged). One
// pending byte is shared by the body and the header writer.
#include "output/stream.h"

#include <algorithm>
#include <array>

#include "source/scanner.h"

namespace {

Status write_error(AsmState& s) {
  s.console.write("\nWrite Error!");
  return ST_FAIL;
}

// Puts one byte through the pair building of the order in force; nothing is
// counted here.
Status put_ordered(AsmState& s, uint8_t byte, WriteStream& stream) {
  if (s.out.big_endian) {
    return stream.put(byte) ? ST_OK : write_error(s);
  }
  if (!s.out.have_pending_byte) {
    s.out.pending_byte = byte;
    s.out.have_pending_byte = true;
    return ST_OK;
  }
  s.out.have_pending_byte = false;
  if (!stream.put(byte) || !stream.put(s.out.pending_byte)) return write_error(s);
  return ST_OK;
}

// Writes the bytes of one aligned unit in the order in force.
Status put_unit(AsmState& s, const uint8_t* bytes, int size) {
  if (size == 4) {
    const uint8_t ordered[4] = {bytes[0], bytes[1], bytes[2], bytes[3]};
    const uint8_t exchanged[4] = {bytes[1], bytes[0], bytes[3], bytes[2]};
    return s.out.stream.put4(s.out.big_endian ? ordered : exchanged) ? ST_OK : write_error(s);
  }
  for (int i = 0; i < size; i += 2) {
    uint8_t first = s.out.big_endian ? bytes[i] : bytes[i + 1];
    uint8_t second = s.out.big_endian ? bytes[i + 1] : bytes[i];
    if (!s.out.stream.put(first) || !s.out.stream.put(second)) return write_error(s);
  }
  return ST_OK;
}

}  // namespace

Status location_passes_top(AsmState& s, int32_t line) {
  return diagnose(s, "Error in line %ld : Location counter passes $FFFFFFFF!",
                  static_cast<long>(line));
}

Status emit_byte(AsmState& s, int32_t value, bool emit, int32_t line) {
  if (advance_location(s, 1, line) == ST_FAIL) return ST_FAIL;
  if (emit && s.observer) s.observer->fill(static_cast<uint8_t>(value), 1);
  if (emit && put_ordered(s, static_cast<uint8_t>(value), s.out.stream) == ST_FAIL) return ST_FAIL;
  return ST_OK;
}

Status emit_hword(AsmState& s, int32_t value, bool emit, int32_t line) {
  if (check_align(s, 2, false, line) == ST_FAIL) return ST_FAIL;
  if (advance_location(s, 2, line) == ST_FAIL) return ST_FAIL;
  if (emit) {
    const uint8_t bytes[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    if (s.observer) s.observer->bytes(bytes, 2);
    if (put_unit(s, bytes, 2) == ST_FAIL) return ST_FAIL;
  }
  return ST_OK;
}

Status emit_word_in_full(AsmState& s, int32_t value, bool emit, int32_t line) {
  if (check_align(s, 4, false, line) == ST_FAIL) return ST_FAIL;
  if (advance_location(s, 4, line) == ST_FAIL) return ST_FAIL;
  if (emit) {
    const uint32_t v = static_cast<uint32_t>(value);
    const uint8_t bytes[4] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
                              static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
    if (s.observer) s.observer->bytes(bytes, 4);
    if (put_unit(s, bytes, 4) == ST_FAIL) return ST_FAIL;
  }
  return ST_OK;
}

Status write_header_byte(AsmState& s, int32_t value, WriteStream& stream) {
  return put_ordered(s, static_cast<uint8_t>(value), stream);
}

Status check_align(AsmState& s, int n, bool silent, int32_t line) {
  if ((static_cast<uint32_t>(s.out.location) & static_cast<uint32_t>(n - 1)) == 0) return ST_DONE;
  // Eight is only ever tested silently and has no diagnostic.
  if (!silent && n == 2) {
    diagnose(s, "Error in line %ld : hword on odd address. Use .align2!", static_cast<long>(line));
  } else if (!silent && n == 4) {
    diagnose(s, "Error in line %ld : Word on word-odd address. Use .align4!",
             static_cast<long>(line));
  }
  return ST_FAIL;
}

Status align_fill(AsmState& s, int n, bool emit, int32_t line) {
  const uint32_t missing =
      (0u - static_cast<uint32_t>(s.out.location)) & static_cast<uint32_t>(n - 1);
  return emit_fill(s, 0, missing, emit, line);
}

Status close_image(AsmState& s) {
  const uint32_t missing = (0u - static_cast<uint32_t>(s.out.location)) & 3u;
  for (uint32_t i = 0; i < missing; ++i) {
    if (s.observer) s.observer->fill(0, 1);
    if (put_ordered(s, 0, s.out.stream) == ST_FAIL) return ST_FAIL;
  }
  s.out.bytes_written = static_cast<int32_t>(static_cast<uint32_t>(s.out.bytes_written) + missing);
  return ST_OK;
}

Status emit_fill(AsmState& s, uint8_t value, uint32_t count, bool emit, int32_t line) {
  if (count == 0) return ST_OK;
  if (advance_location(s, count, line) == ST_FAIL) return ST_FAIL;
  if (!emit) return ST_OK;
  if (s.observer) s.observer->fill(value, count);
  uint32_t left = count;
  // Byte-swapped, the first byte completes a pending pair and an odd
  // last byte stays pending; the pairs between are the same either way round.
  if (!s.out.big_endian && s.out.have_pending_byte) {
    if (put_ordered(s, value, s.out.stream) == ST_FAIL) return ST_FAIL;
    --left;
  }
  const bool hold_last = !s.out.big_endian && (left & 1) != 0;
  if (hold_last) --left;
  std::array<uint8_t, 4096> chunk;
  chunk.fill(value);
  while (left > 0) {
    const uint32_t n = std::min<uint32_t>(left, chunk.size());
    if (!s.out.stream.write(chunk.data(), n)) return write_error(s);
    left -= n;
  }
  if (hold_last) return put_ordered(s, value, s.out.stream);
  return ST_OK;
}

Status emit_bytes(AsmState& s, const uint8_t* data, size_t size, bool emit, int32_t line) {
  if (advance_location(s, size, line) == ST_FAIL) return ST_FAIL;
  if (!emit) return ST_OK;
  if (s.observer) s.observer->bytes(data, size);
  if (s.out.big_endian) {
    if (size > 0 && !s.out.stream.write(data, size)) return write_error(s);
    return ST_OK;
  }
  for (size_t i = 0; i < size; ++i) {
    if (put_ordered(s, data[i], s.out.stream) == ST_FAIL) return ST_FAIL;
  }
  return ST_OK;
}
