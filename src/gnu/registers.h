// The register names of the GNU assembler for MIPS with the o64 ABI.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace gnu {

enum class RegisterFile : uint8_t { NONE, GENERAL, FLOAT };

struct Register {
  RegisterFile file = RegisterFile::NONE;
  uint8_t number = 0;
  bool numbered = false;  // spelled "$N", which some floating-point positions take too
};

// The register a name token spells: "$0".."$31" and the o64 names ($zero,
// $at, $v0.., $t0..$t9, $ta0..$ta3, $s0..$s8, $k0/$kt0.., $gp, $sp, $fp,
// $ra) in the general file, "$f0".."$f31" in the floating-point file; a
// number is written without leading zeros and names are lower case only.
// A coprocessor-0 register is written by its number, as a general one.
// NONE for any other text, a bare name without "$" among them.
// Its first case, inline, is "$N" and "$NN", most registers written.
Register find_named_register(std::string_view text);
[[gnu::always_inline]] inline Register find_register(std::string_view text) {
  const size_t n = text.size();
  if (n < 2 || text[0] != '$') return {};
  const unsigned a = static_cast<unsigned>(text[1] - '0');
  if (a > 9) return find_named_register(text);
  // One digit, or two not starting with 0, up to 31.
  unsigned number = a;
  if (n == 3) {
    const unsigned b = static_cast<unsigned>(text[2] - '0');
    if (b > 9 || a == 0) return {};
    number = a * 10 + b;
  }
  if (n > 3 || number > 31) return {};
  return {RegisterFile::GENERAL, static_cast<uint8_t>(number), true};
}

// A register in one byte, which a token keeps (0 for none): the file in the
// top two bits, `numbered` below them, the number in the low five.
constexpr uint8_t pack_register(Register r) {
  return static_cast<uint8_t>(static_cast<unsigned>(r.file) << 6 | (r.numbered ? 0x20u : 0u) | (r.number & 31u));
}
constexpr Register unpack_register(uint8_t packed) {
  return {static_cast<RegisterFile>(packed >> 6), static_cast<uint8_t>(packed & 31), (packed & 0x20) != 0};
}
// A register as a value, which a symbol can hold (`.equ rtmp, $t0`): its
// number with its kind in the bits above, as GNU gives it in an expression
// ("$8" 0x108, "$t0" 0x1008, "$f8" 0x208).
int64_t register_value(const Register& reg);
// The register such a value holds (moved by a constant: `$t0+1` is $t1):
// the low five bits, of the first kind whose bit is set; NONE when no kind
// bit is.
Register register_of_value(int64_t value);

}  // namespace gnu
