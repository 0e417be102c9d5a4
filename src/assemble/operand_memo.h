// The operands that pass 3 has parsed, kept by their text. The symbols no
// longer change in pass 3, so the same text of the same kind parses the same
// way every time: only a branch's distance and a jump's region depend on
// where the instruction stands, and each is kept as the target address.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/kinds.h"

struct MemoEntry {
  uint64_t head = 0;   // the first eight bytes of the text, zeros past its end
  uint64_t tail = 0;   // the next eight, the same
  uint8_t length = 0;  // of the text
  uint8_t kind = 0;
  bool valid = false;  // the entry holds a parsed operand of this text and kind
  bool label = false;  // a branch operand that names a label
  int16_t base = 0;    // a memory operand's base register
  int32_t value = 0;   // the value, a memory operand's offset or a branch's or jump's target
};

class OperandMemo {
 public:
  // The longest text kept.
  static constexpr size_t LONGEST = 16;
  // Whether entries can be keyed on this machine.
  static constexpr bool USABLE = std::endian::native == std::endian::little;

  OperandMemo() : entries_(SLOTS) {}

  // The entry for a text of 1 to LONGEST bytes followed by at least 16 -
  // length readable bytes, and a kind. `found` tells whether it holds them
  // parsed; if not, it is keyed for them and waits to be filled (valid).
  MemoEntry& entry(const char* text, size_t length, OperandKind kind, bool& found) {
    uint64_t head;
    uint64_t tail;
    std::memcpy(&head, text, 8);
    std::memcpy(&tail, text + 8, 8);
    if (length < 8) {
      head &= (uint64_t{1} << (8 * length)) - 1;
      tail = 0;
    } else if (length < 16) {
      tail &= (uint64_t{1} << (8 * (length - 8))) - 1;
    }
    const uint64_t mixed = (head * 0x9E3779B97F4A7C15ull) ^ (tail * 0xC2B2AE3D27D4EB4Full) ^
                           (length | static_cast<uint64_t>(kind) << 8);
    MemoEntry& e = entries_[(mixed ^ (mixed >> 29)) & (SLOTS - 1)];
    found = e.valid && e.head == head && e.tail == tail && e.length == length && e.kind == kind;
    if (!found) {
      e = MemoEntry{};
      e.head = head;
      e.tail = tail;
      e.length = static_cast<uint8_t>(length);
      e.kind = static_cast<uint8_t>(kind);
    }
    return e;
  }

 private:
  static constexpr size_t SLOTS = size_t{1} << 14;
  std::vector<MemoEntry> entries_;
};
