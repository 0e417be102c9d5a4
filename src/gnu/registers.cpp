#include "gnu/registers.h"

namespace gnu {
namespace {

struct RegisterName {
  std::string_view name;
  uint8_t number;
};

// The names that o64 gives the general registers.
constexpr RegisterName GENERAL_NAMES[] = {
    {"zero", 0}, {"at", 1},   {"v0", 2},   {"v1", 3},   {"a0", 4},   {"a1", 5},   {"a2", 6},
    {"a3", 7},   {"t0", 8},   {"t1", 9},   {"t2", 10},  {"t3", 11},  {"t4", 12},  {"t5", 13},
    {"t6", 14},  {"t7", 15},  {"ta0", 12}, {"ta1", 13}, {"ta2", 14}, {"ta3", 15}, {"s0", 16},
    {"s1", 17},  {"s2", 18},  {"s3", 19},  {"s4", 20},  {"s5", 21},  {"s6", 22},  {"s7", 23},
    {"t8", 24},  {"t9", 25},  {"k0", 26},  {"k1", 27},  {"kt0", 26}, {"kt1", 27}, {"gp", 28},
    {"sp", 29},  {"s8", 30},  {"fp", 30},  {"ra", 31},
};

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

Register find_register(std::string_view text) {
  if (text.size() < 2 || text[0] != '$') return {};
  const std::string_view name = text.substr(1);
  if (name[0] >= '0' && name[0] <= '9') {
    if (const int n = register_number(name); n >= 0) return {RegisterFile::GENERAL, static_cast<uint8_t>(n), true};
    return {};
  }
  if (name[0] == 'f') {
    if (const int n = register_number(name.substr(1)); n >= 0) return {RegisterFile::FLOAT, static_cast<uint8_t>(n)};
  }
  // The first letter rules out most names before any comparison.
  for (const RegisterName& r : GENERAL_NAMES) {
    if (r.name[0] == name[0] && r.name == name) return {RegisterFile::GENERAL, r.number};
  }
  return {};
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
