// The index of each symbol table must answer what a walk over its rows
// answers, for names of every length, first byte and likeness.
#include <gtest/gtest.h>

#include <random>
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
      append_symbol(random() % 2 ? t.s.labels : t.s.constants, name, i);
    }
    for (int probe = 0; probe < 400; ++probe) {
      const std::string name =
          probe < static_cast<int>(names.size()) ? names[probe] : random_name(random);
      const SymbolEntry* label = walk(t.s.labels, name);
      const SymbolEntry* constant = walk(t.s.constants, name);
      EXPECT_EQ(is_label(t.s, name), label ? ST_DONE : ST_FAIL) << name;
      EXPECT_EQ(is_constant(t.s, name), constant ? ST_DONE : ST_FAIL) << name;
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

}  // namespace
