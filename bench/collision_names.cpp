// Prints names of twelve bytes that all share one value of the name hash
// that the symbol indexes used before their hash took a per-run key:
//
//   collision_names COUNT [TARGET]
//
// For such a name the old hash was, with A its first eight bytes and T its
// last eight (bytes 4..11),
//   h = mix1(C ^ 12 ^ A);  y = (h ^ T) * K2;  hash = low32(y ^ y >> 32).
// For a chosen A, the low half of h ^ T is fixed (bytes 4..7 are A's), so
// the hash is an invertible function of the high half, that is of bytes
// 8..11: each A gives the one tail that reaches TARGET, and the name is
// printed when that tail is made of name characters too (about one A in
// 270). Letters, digits and "_", the first byte a letter.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_";
constexpr int LETTERS = 52;
constexpr int SYMBOLS = 63;

uint64_t load8(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// The old hash, as it was, for names of more than eight bytes.
uint32_t old_hash(const char* p, size_t n) {
  uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
  while (n > 8) {
    h = (h ^ load8(p)) * 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
    p += 8;
    n -= 8;
  }
  h = (h ^ load8(p + n - 8)) * 0x94D049BB133111EBull;
  h ^= h >> 32;
  return static_cast<uint32_t>(h);
}

bool is_symbol(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: collision_names COUNT [TARGET]\n");
    return 2;
  }
  const long count = std::strtol(argv[1], nullptr, 10);
  const uint32_t target =
      argc > 2 ? static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 0)) : 0x5EEDC0DEu;
  constexpr uint64_t K1 = 0xBF58476D1CE4E5B9ull;
  constexpr uint64_t K2 = 0x94D049BB133111EBull;
  const uint32_t k = static_cast<uint32_t>(K2);
  uint32_t inverse = k;  // Newton's iteration for k's inverse modulo 2^32
  for (int i = 0; i < 5; ++i) inverse *= 2 - k * inverse;

  char name[13] = {};
  long printed = 0;
  std::string out;
  for (uint64_t serial = 0; printed < count; ++serial) {
    uint64_t rest = serial;
    name[0] = ALPHABET[rest % LETTERS];
    rest /= LETTERS;
    for (int i = 1; i < 8; ++i) {
      name[i] = ALPHABET[rest % SYMBOLS];
      rest /= SYMBOLS;
    }
    uint64_t h = ((0x9E3779B97F4A7C15ull ^ 12) ^ load8(name)) * K1;
    h ^= h >> 29;
    const uint32_t low = static_cast<uint32_t>(h) ^ static_cast<uint32_t>(load8(name) >> 32);
    const uint64_t base = static_cast<uint64_t>(low) * K2;
    const uint32_t c = static_cast<uint32_t>(base);
    const uint32_t d = static_cast<uint32_t>(base >> 32);
    const uint32_t high = ((target ^ c) - d) * inverse;
    const uint32_t tail = high ^ static_cast<uint32_t>(h >> 32);
    bool fits = true;
    for (int i = 0; i < 4; ++i) {
      const uint8_t byte = static_cast<uint8_t>(tail >> (8 * i));
      fits = fits && is_symbol(byte);
      name[8 + i] = static_cast<char>(byte);
    }
    if (!fits) continue;
    if (old_hash(name, 12) != target) {
      std::fprintf(stderr, "collision_names: %s does not reach the target\n", name);
      return 1;
    }
    out.append(name, 12);
    out += '\n';
    ++printed;
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
