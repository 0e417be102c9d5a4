// An open-addressing index from a symbol name to its row in a table. The
// index holds each name once, at the row where it was first entered, so a
// lookup answers what a walk from the first row would answer. Its slots
// double as names are entered, so it holds any number of them, and its hash
// is keyed afresh for each run, so a run stays linear in their number
// whatever the names.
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

// The key of a run's name hashes. Each run draws its own from the system's
// random source, so that no text can be written whose names share a hash
// and crowd one run of slots; what a run writes never depends on it, since
// rows keep the order of definition whatever the key.
struct NameKey {
  uint64_t block = 0;  // XORed into the first word of every 16-byte block
  uint64_t seed = 0;   // the chain's start
  uint64_t fold = 0;   // XORed into the last step
};

// A key from the system's random source (a clock and addresses if that
// fails: no run fails for want of randomness).
NameKey random_name_key();

// The 128-bit product of two words, its halves XORed: a change of any bit
// of either word changes about half of the bits.
inline uint64_t fold_multiply(uint64_t a, uint64_t b) {
  const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

// The hash of a name under a key: every byte counts, so names that differ
// anywhere differ here too, almost always, and which names share a hash
// depends on the key. A name of at most sixteen bytes is two words (its
// first eight and last eight, which may overlap, or for a short one
// name_tail) and takes two products; a longer one a product more for each
// sixteen bytes before its last sixteen.
inline uint32_t name_hash(std::string_view name, const NameKey& key) {
  const char* p = name.data();
  const size_t n = name.size();
  uint64_t seed = key.seed;
  uint64_t first;
  uint64_t last;
  if (n > 16) {
    const char* const end = p + n;
    for (; end - p > 16; p += 16) seed = fold_multiply(load8(p) ^ key.block, load8(p + 8) ^ seed);
    first = load8(end - 16);
    last = load8(end - 8);
  } else if (n >= 8) {
    first = load8(p);
    last = load8(p + n - 8);
  } else {
    first = name_tail(p, n);
    last = 0;
  }
  const unsigned __int128 product =
      static_cast<unsigned __int128>(first ^ key.block) * (last ^ seed);
  // The length goes into the last step alone: names of different lengths
  // whose words agree ("aaaaaaaa" and "aaaaaaaaa") part here.
  const uint64_t low = static_cast<uint64_t>(product) ^ key.fold ^ n;
  return static_cast<uint32_t>(fold_multiply(low, static_cast<uint64_t>(product >> 64) ^ key.seed));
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

  explicit NameIndex(NameKey key) : key_(key), slots_(INITIAL_SLOTS) { clear(); }

  // The hash of a name under this index's key, for find and insert.
  uint32_t hash(std::string_view name) const { return name_hash(name, key_); }
  const NameKey& key() const { return key_; }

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

  // The row of the name whose hash(name) this is, or EMPTY. name_of(row) gives the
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

  // Enters a name, with its hash(name), that the index does not hold. At most half the slots are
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

  NameKey key_;
  std::array<uint64_t, 256> lengths_;
  std::vector<Slot> slots_;
  uint32_t mask_ = INITIAL_SLOTS - 1;
  int32_t used_ = 0;
};
