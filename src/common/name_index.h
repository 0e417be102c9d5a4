// An open-addressing index from a symbol name to its row in a table. The
// index holds each name once, at the row where it was first entered, so a
// lookup answers what a walk from the first row would answer. Its slots
// double as names are entered, so it holds any number of them and a run
// stays linear in their number.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

inline uint64_t load8(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

inline uint32_t load4(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// The last bytes of a name, at most eight, read without passing its end:
// short names in two reads that may overlap.
inline uint64_t name_tail(const char* p, size_t n) {
  if (n >= 8) return load8(p + n - 8);
  if (n >= 4) return load4(p) | static_cast<uint64_t>(load4(p + n - 4)) << 32;
  if (n == 0) return 0;
  return static_cast<uint8_t>(p[0]) | static_cast<uint64_t>(static_cast<uint8_t>(p[n / 2])) << 8 |
         static_cast<uint64_t>(static_cast<uint8_t>(p[n - 1])) << 16;
}

// The hash of a name: every byte counts, so names that differ anywhere
// differ here too, almost always.
inline uint32_t name_hash(std::string_view name) {
  uint64_t h = 0x9E3779B97F4A7C15ull ^ name.size();
  const char* p = name.data();
  size_t left = name.size();
  while (left > 8) {
    h = (h ^ load8(p)) * 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
    p += 8;
    left -= 8;
  }
  // The rest, and for a name of more than eight bytes its last eight.
  const uint64_t tail = name.size() > 8 ? load8(p + left - 8) : name_tail(p, left);
  h = (h ^ tail) * 0x94D049BB133111EBull;
  h ^= h >> 32;
  return static_cast<uint32_t>(h);
}

// Whether two names are the same, byte for byte.
inline bool same_name(std::string_view a, std::string_view b) {
  const size_t n = a.size();
  if (n != b.size()) return false;
  if (n > 16) return std::memcmp(a.data(), b.data(), n) == 0;
  if (n > 8) return load8(a.data()) == load8(b.data()) && name_tail(a.data(), n) == name_tail(b.data(), n);
  if (n >= 4) return name_tail(a.data(), n) == name_tail(b.data(), n);
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

class NameIndex {
 public:
  // A power of two, many times the rows of a table of the default size, so
  // that a lookup seldom probes a second slot; the slots double when more
  // than half of them are in use.
  static constexpr int32_t INITIAL_SLOTS = 2048;
  static constexpr int32_t EMPTY = -1;

  NameIndex() : slots_(INITIAL_SLOTS) { clear(); }

  // Forgets every name; the slots keep their number.
  void clear() {
    std::fill(slots_.begin(), slots_.end(), Slot{});
    lengths_.fill(0);
    used_ = 0;
  }
  bool empty() const { return used_ == 0; }

  // False when no name entered has the first byte and the length of this
  // one, so that it cannot be entered; a quick test before hashing.
  bool may_hold(std::string_view name) const {
    if (name.empty()) return (lengths_[0] & 1) != 0;
    return (lengths_[static_cast<uint8_t>(name[0])] >> length_bit(name)) & 1;
  }

  // The row of the name with this hash, or EMPTY. name_of(row) gives the
  // name stored at a row.
  template <typename NameOf>
  int32_t find(std::string_view name, uint32_t hash, NameOf name_of) const {
    const Slot* slots = slots_.data();
    const uint32_t mask = mask_;
    for (uint32_t slot = hash & mask;; slot = (slot + 1) & mask) {
      const Slot& at = slots[slot];
      if (at.row == EMPTY) return EMPTY;
      if (at.hash == hash && same_name(name_of(at.row), name)) return at.row;
    }
  }

  // Enters a name that the index does not hold. At most half the slots are
  // ever in use: the slots double before a name would pass that.
  void insert(std::string_view name, uint32_t hash, int32_t row) {
    if (used_ >= static_cast<int32_t>(slots_.size() / 2)) grow();
    if (name.empty()) {
      lengths_[0] |= 1;
    } else {
      lengths_[static_cast<uint8_t>(name[0])] |= uint64_t{1} << length_bit(name);
    }
    place(Slot{row, hash});
    ++used_;
  }

 private:
  struct Slot {
    int32_t row = EMPTY;
    uint32_t hash = 0;
  };

  // Bit 1..63 of a name's first byte for its length, the longest sharing 63;
  // bit 0 of byte 0 for the empty name.
  static int length_bit(std::string_view name) {
    return name.size() < 63 ? static_cast<int>(name.size()) : 63;
  }

  // Puts an entry into the first free slot from its hash on.
  void place(Slot entry) {
    uint32_t slot = entry.hash & mask_;
    while (slots_[slot].row != EMPTY) slot = (slot + 1) & mask_;
    slots_[slot] = entry;
  }

  // Doubles the slots and enters every name again by its kept hash.
  void grow() {
    const std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.size() * 2, Slot{});
    mask_ = static_cast<uint32_t>(slots_.size() - 1);
    for (const Slot& entry : old) {
      if (entry.row != EMPTY) place(entry);
    }
  }

  std::array<uint64_t, 256> lengths_;
  std::vector<Slot> slots_;
  uint32_t mask_ = INITIAL_SLOTS - 1;
  int32_t used_ = 0;
};
