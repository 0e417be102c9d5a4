// The symbol file: the order of its lines and their form.
#include "output/symbol_file.h"

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "symbols/symbol_table.h"

namespace {

void fill(SymbolTable& table, std::initializer_list<SymbolEntry> rows) {
  for (const SymbolEntry& row : rows) append_symbol(table, row.name, row.value);
}

// Values are ordered as unsigned addresses; equal values keep their order of
// definition, labels ahead of constants.
TEST(SymbolFile, SortedByUnsignedValue) {
  TestState t;
  fill(t.s.symbols.labels, {{"b", 0x10}, {"high", static_cast<int32_t>(0x80000000u)}, {"c", 0x10}});
  fill(t.s.symbols.constants, {{"MINUS", -1}, {"SIXTEEN", 0x10}, {"ZERO", 0}});
  EXPECT_EQ(symbol_file_text(t.s),
            "00000000 ZERO\n"
            "00000010 b\n"
            "00000010 c\n"
            "00000010 SIXTEEN\n"
            "80000000 high\n"
            "FFFFFFFF MINUS\n");
}

}  // namespace
