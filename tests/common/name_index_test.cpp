// The index of each symbol table must answer what a walk over its rows
// answers, for names of every length, first byte and likeness.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "symbols/symbol_table.h"

namespace {

// The first row holding the name, by walking the table.
const SymbolEntry* walk(const SymbolTable& table, const std::string& name) {
  for (int i = 0; i < table.count(); ++i) {
    if (table.entries[i].name == name) return &table.entries[i];
  }
  return nullptr;
}

std::string random_name(std::mt19937& random) {
  static const std::string alphabet = "ab0r5_Z.\x7f\xc8";
  const int length = static_cast<int>(random() % 8 == 0 ? random() % 80 : random() % 4);
  std::string name;
  for (int i = 0; i < length; ++i) name += alphabet[random() % alphabet.size()];
  return name;
}

TEST(NameIndex, AgreesWithAWalkOverTheRows) {
  std::mt19937 random(20240615);
  for (int round = 0; round < 20; ++round) {
    TestState t;
    std::vector<std::string> names;
    // The last rounds enter enough names for the index to double its slots
    // several times.
    const int count = round < 17 ? SYMBOL_CAPACITY + 20 : 3000;
    for (int i = 0; i < count; ++i) {
      std::string name = random_name(random);
      names.push_back(name);
      append_symbol(random() % 2 ? t.s.symbols.labels : t.s.symbols.constants, name, i);
    }
    for (int probe = 0; probe < 400; ++probe) {
      const std::string name =
          probe < static_cast<int>(names.size()) ? names[probe] : random_name(random);
      const SymbolEntry* label = walk(t.s.symbols.labels, name);
      const SymbolEntry* constant = walk(t.s.symbols.constants, name);
      EXPECT_EQ(is_label(t.s, name), label != nullptr) << name;
      EXPECT_EQ(is_constant(t.s, name), constant != nullptr) << name;
      EXPECT_EQ(has_symbol(t.s, name), label || constant) << name;
      int32_t value = -1;
      const bool found = find_symbol(t.s, name, value);
      const SymbolEntry* first = constant ? constant : label;
      EXPECT_EQ(found, first != nullptr) << name;
      if (first) {
        EXPECT_EQ(value, first->value) << name;
      }
    }
    clear_symbols(t.s);
    for (const std::string& name : names) EXPECT_FALSE(has_symbol(t.s, name)) << name;
  }
}

// Names that collide: every name is entered with one hash, or with hashes
// that differ only above the slot bits, so that they all crowd one run of
// slots. Present names are found at their first row, absent names of the
// same hash are not, before and after the slots have doubled many times.
TEST(NameIndex, StaysExactWhenEveryNameSharesAHash) {
  for (const bool same_hash : {true, false}) {
    NameIndex index(NameKey{});
    std::vector<std::string> rows;
    auto name_of = [&rows](int32_t r) -> std::string_view { return rows[static_cast<size_t>(r)]; };
    // The hash of name i: one value, or one slot (low 24 bits) for each.
    auto hash_of = [same_hash](int i) {
      return same_hash ? 0x5EEDC0DEu : 0x00EDC0DEu | static_cast<uint32_t>(i % 256) << 24;
    };
    constexpr int COUNT = 6000;  // past INITIAL_SLOTS / 2 several times over
    std::vector<int32_t> first_row;
    for (int i = 0; i < COUNT; ++i) {
      const std::string name = "n" + std::to_string(i);
      ASSERT_EQ(index.find(name, hash_of(i), name_of), NameIndex::EMPTY) << name;
      rows.push_back(name);
      first_row.push_back(static_cast<int32_t>(rows.size() - 1));
      index.insert(name, hash_of(i), first_row.back());
      // A name met again is not entered: it keeps its first row.
      if (i % 1000 == 999) {
        rows.push_back(rows[static_cast<size_t>(first_row[i / 2])]);
        EXPECT_EQ(index.find(rows.back(), hash_of(i / 2), name_of), first_row[i / 2]);
      }
    }
    for (int i = 0; i < COUNT; ++i) {
      const std::string name = "n" + std::to_string(i);
      EXPECT_EQ(index.find(name, hash_of(i), name_of), first_row[i]) << name;
      // Absent names with the same hash: another letter, a longer and a
      // shorter name.
      EXPECT_EQ(index.find("m" + std::to_string(i), hash_of(i), name_of), NameIndex::EMPTY);
      EXPECT_EQ(index.find(name + "_", hash_of(i), name_of), NameIndex::EMPTY);
      EXPECT_EQ(index.find(name.substr(0, 1), hash_of(i), name_of), NameIndex::EMPTY);
    }
    index.clear();
    EXPECT_TRUE(index.empty());
    EXPECT_EQ(index.find("n1", hash_of(1), name_of), NameIndex::EMPTY);
  }
}

// Twelve-byte names that all shared one value of the hash before it had a
// key (bytes 8..11 solved from bytes 0..7), made as a text would make them.
std::vector<std::string> names_sharing_the_old_hash(int count) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_";
  constexpr uint64_t K1 = 0xBF58476D1CE4E5B9ull;
  constexpr uint64_t K2 = 0x94D049BB133111EBull;
  const uint32_t k = static_cast<uint32_t>(K2);
  uint32_t inverse = k;
  for (int i = 0; i < 5; ++i) inverse *= 2 - k * inverse;
  std::vector<std::string> names;
  char name[12];
  for (uint64_t serial = 0; static_cast<int>(names.size()) < count; ++serial) {
    uint64_t rest = serial;
    for (int i = 0; i < 8; ++i) {
      const uint64_t size = i == 0 ? 52 : 63;
      name[i] = alphabet[rest % size];
      rest /= size;
    }
    uint64_t first;
    std::memcpy(&first, name, 8);
    uint64_t h = ((0x9E3779B97F4A7C15ull ^ 12) ^ first) * K1;
    h ^= h >> 29;
    const uint64_t base = static_cast<uint64_t>(static_cast<uint32_t>(h ^ (first >> 32))) * K2;
    const uint32_t high =
        ((0x5EEDC0DEu ^ static_cast<uint32_t>(base)) - static_cast<uint32_t>(base >> 32)) * inverse;
    const uint32_t tail = high ^ static_cast<uint32_t>(h >> 32);
    bool fits = true;
    for (int i = 0; i < 4; ++i) {
      name[8 + i] = static_cast<char>(tail >> (8 * i));
      fits = fits && name[8 + i] != 0 && std::strchr(alphabet, name[8 + i]) != nullptr;
    }
    if (fits) names.emplace_back(name, 12);
  }
  return names;
}

// Under a key, names made to share a hash without it spread like any
// others; the key decides the hash, and every byte and the length count.
TEST(NameHash, KeyedHashSpreadsNamesMadeToCollide) {
  const NameKey key{0x0123456789ABCDEFull, 0xFEDCBA9876543210ull, 0x0F1E2D3C4B5A6978ull};
  const std::vector<std::string> names = names_sharing_the_old_hash(2000);
  std::set<uint32_t> hashes;
  std::set<uint32_t> slots;
  for (const std::string& name : names) {
    hashes.insert(name_hash(name, key));
    slots.insert(name_hash(name, key) & 4095);
  }
  EXPECT_GE(hashes.size(), names.size() - 2);
  EXPECT_GE(slots.size(), 1500u);  // about 1575 of 4096 slots for random hashes

  const NameKey other{key.block ^ 1, key.seed, key.fold};
  int same = 0;
  std::mt19937 random(7);
  for (size_t n = 0; n <= 40; ++n) {
    std::string name;
    for (size_t i = 0; i < n; ++i) name += static_cast<char>('0' + random() % 75);
    same += name_hash(name, key) == name_hash(name, other);
    for (size_t i = 0; i < n; ++i) {
      std::string changed = name;
      changed[i] = static_cast<char>(changed[i] ^ 0x20);
      EXPECT_NE(name_hash(changed, key), name_hash(name, key)) << name << " byte " << i;
    }
  }
  EXPECT_LE(same, 1);
  for (size_t n = 1; n < 40; ++n) {
    EXPECT_NE(name_hash(std::string(n, 'a'), key), name_hash(std::string(n + 1, 'a'), key)) << n;
  }
}

// The tables answer the same whatever the key, for the names made to
// collide: one key of all zeros, two others.
TEST(NameIndex, TablesAgreeWithAWalkUnderAnyKey) {
  const std::vector<std::string> names = names_sharing_the_old_hash(3000);
  for (const NameKey key : {NameKey{}, NameKey{1, 2, 3}, random_name_key()}) {
    AsmState s(Console::Mode::Capture, key);
    s.extended = true;
    for (size_t i = 0; i < names.size(); i += 2) {
      append_symbol(i % 4 ? s.symbols.labels : s.symbols.constants, names[i],
                    static_cast<int32_t>(i));
    }
    for (size_t i = 0; i < names.size(); ++i) {
      int32_t value = -1;
      const bool present = i % 2 == 0;
      EXPECT_EQ(find_symbol(s, names[i], value), present) << names[i];
      EXPECT_EQ(has_symbol(s, names[i]), present) << names[i];
      EXPECT_EQ(is_label(s, names[i]), present && i % 4) << names[i];
      if (present) {
        EXPECT_EQ(value, static_cast<int32_t>(i));
      }
    }
  }
}

}  // namespace
