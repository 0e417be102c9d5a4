#include "gnu/registers.h"

namespace gnu {
namespace {

// The number 0..31 that the text spells in decimal without leading zeros,
// or -1.
int register_number(std::string_view digits) {
  if (digits.empty() || digits.size() > 2 || (digits.size() == 2 && digits[0] == '0')) return -1;
  int value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value <= 31 ? value : -1;
}

}  // namespace

// A register written by name, or "$f" and a number: by length and first
// letter, each name is told in a comparison or two.
Register find_named_register(std::string_view text) {
  const size_t n = text.size();
  const char a = text[1];
  auto general = [](int number) { return Register{RegisterFile::GENERAL, static_cast<uint8_t>(number)}; };
  if (a == 'f') {
    if (const int number = register_number(text.substr(2)); number >= 0) {
      return {RegisterFile::FLOAT, static_cast<uint8_t>(number)};
    }
  }
  if (n == 3) {  // two letters, or a letter and a digit
    const char b = text[2];
    const int d = b >= '0' && b <= '9' ? b - '0' : -1;
    switch (a) {
      case 'a': return b == 't' ? general(1) : d >= 0 && d <= 3 ? general(4 + d) : Register{};
      case 'v': return d == 0 || d == 1 ? general(2 + d) : Register{};
      case 't': return d >= 0 && d <= 7 ? general(8 + d) : d >= 8 ? general(16 + d) : Register{};
      case 's': return d >= 0 && d <= 7 ? general(16 + d) : d == 8 ? general(30) : b == 'p' ? general(29) : Register{};
      case 'k': return d == 0 || d == 1 ? general(26 + d) : Register{};
      case 'g': return b == 'p' ? general(28) : Register{};
      case 'f': return b == 'p' ? general(30) : Register{};
      case 'r': return b == 'a' ? general(31) : Register{};
      default: return {};
    }
  }
  if (n == 4) {  // $ta0..$ta3, $kt0, $kt1
    const int d = text[3] - '0';
    if (a == 't' && text[2] == 'a' && d >= 0 && d <= 3) return general(12 + d);
    if (a == 'k' && text[2] == 't' && (d == 0 || d == 1)) return general(26 + d);
    return {};
  }
  return text == "$zero" ? general(0) : Register{};
}

namespace {
constexpr int64_t NUMBERED_BIT = 0x100;
constexpr int64_t FLOAT_BIT = 0x200;
constexpr int64_t NAMED_GENERAL_BIT = 0x1000;
}  // namespace

int64_t register_value(const Register& reg) {
  const int64_t kind = reg.file == RegisterFile::FLOAT ? FLOAT_BIT
                       : reg.numbered                  ? NUMBERED_BIT
                                                       : NAMED_GENERAL_BIT;
  return kind | reg.number;
}

Register register_of_value(int64_t value) {
  // The field takes the number's low five bits; the kind is the first of
  // the kind bits set.
  const uint8_t number = static_cast<uint8_t>(value & 31);
  if ((value & NUMBERED_BIT) != 0) return {RegisterFile::GENERAL, number, true};
  if ((value & NAMED_GENERAL_BIT) != 0) return {RegisterFile::GENERAL, number, false};
  if ((value & FLOAT_BIT) != 0) return {RegisterFile::FLOAT, number, false};
  return {};
}

}  // namespace gnu
