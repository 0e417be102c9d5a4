// A second, independent reckoning of the cartridge header checksum, written
// from the published algorithm for the tests to hold quillon's against, and
// a way to make boot code with a chosen CRC-32.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace reference {

// Bit by bit, without a table.
inline uint32_t crc32(const uint8_t* data, size_t size) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    c ^= data[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

// The boot code multiplies a one-byte seed with one of two constants.
inline uint32_t seed(int chip) {
  switch (chip) {
    case 6103: return 0x78u * 0x6C078965u + 1;
    case 6105: return 0x91u * 0x5D588B65u + 1;
    case 6106: return 0x85u * 0x6C078965u + 1;
    default: return 0x3Fu * 0x5D588B65u + 1;  // 6101 and 6102
  }
}

inline uint32_t word_at(const std::vector<uint8_t>& image, size_t at) {
  uint32_t v = 0;
  for (int k = 0; k < 4; ++k) v = (v << 8) | image[at + k];
  return v;
}

struct Sums {
  uint32_t first;
  uint32_t second;
};

// `image` is in big-endian order and holds at least 0x101000 bytes.
inline Sums checksum(const std::vector<uint8_t>& image, int chip) {
  // a: the running sum, b: its carries, c: the xor, d: the rotated sum,
  // e: the compared xor, f: the chip-dependent sum.
  uint32_t a = seed(chip), b = a, c = a, d = a, e = a, f = a;
  for (size_t at = 0x1000; at < 0x101000; at += 4) {
    const uint32_t w = word_at(image, at);
    const uint64_t wide = uint64_t{a} + w;
    if (wide >> 32) b += 1;
    a = static_cast<uint32_t>(wide);
    c ^= w;
    const unsigned n = w % 32;
    const uint32_t rotated = n == 0 ? w : (w << n) | (w >> (32 - n));
    d += rotated;
    e = w < e ? e ^ rotated : e ^ (a ^ w);
    f += chip == 6105 ? word_at(image, 0x750 + at % 256) ^ w : d ^ w;
  }
  if (chip == 6103) return {(a ^ b) + c, (d ^ e) + f};
  if (chip == 6106) return {a * b + c, d * e + f};
  return {a ^ b ^ c, d ^ e ^ f};
}

// Chooses the last four bytes of `code` so that its CRC-32 is `wanted`: the
// register is run back from the wanted value over four table steps (each
// table entry has its own top byte), which leaves the register before those
// bytes xored with them.
inline void force_crc(std::vector<uint8_t>& code, uint32_t wanted) {
  uint32_t table[256];
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t r = n;
    for (int k = 0; k < 8; ++k) r = (r & 1) ? (r >> 1) ^ 0xEDB88320u : r >> 1;
    table[n] = r;
  }
  const size_t body = code.size() - 4;
  uint32_t reg = ~crc32(code.data(), body);
  uint32_t back = ~wanted;
  for (int step = 0; step < 4; ++step) {
    uint32_t index = 0;
    while ((table[index] >> 24) != (back >> 24)) ++index;
    back = ((back ^ table[index]) << 8) | index;
  }
  const uint32_t tail = back ^ reg;
  for (int k = 0; k < 4; ++k) code[body + k] = static_cast<uint8_t>(tail >> (8 * k));
}

}  // namespace reference
