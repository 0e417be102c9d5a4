#include "symbols/symbol_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/symbol_values.h"
#include "support/test_support.h"

namespace {

// Runs the label handler on a token at the given location.
Status label_statement(TestState& t, const std::string& token, int32_t location) {
  std::strcpy(t.s.scan.token, token.c_str());
  t.s.out.location = location;
  return define_label(t.s);
}

// The prefix followed by the number.
std::string numbered(std::string prefix, int number) { return prefix += std::to_string(number); }

std::string duplicate(long line, const std::string& name) {
  return "\ntest.asm: Error in line " + std::to_string(line) + " : Symbol >" + name +
         "< defined more than once!";
}

TEST(Labels, DefineTakesTheLocationAndStripsTheColon) {
  TestState t;
  EXPECT_EQ(label_statement(t, "loop:", 0x100), ST_DONE);
  EXPECT_STREQ(t.s.scan.token, "loop");
  EXPECT_TRUE(is_label(t.s, "loop"));
  EXPECT_FALSE(is_constant(t.s, "loop"));
  EXPECT_EQ(label_value(t.s, "loop"), 0x100);
  EXPECT_EQ(t.out(), "");
}

TEST(Labels, SecondDefinitionIsReported) {
  TestState t;
  t.s.scan.line_number = 9;
  ASSERT_EQ(label_statement(t, "loop:", 4), ST_DONE);
  EXPECT_EQ(label_statement(t, "loop:", 8), ST_FAIL);
  EXPECT_EQ(t.out(), duplicate(9, "loop"));
  EXPECT_EQ(t.s.symbols.labels.count(), 1);
  EXPECT_EQ(label_value(t.s, "loop"), 4);
}

TEST(Labels, NameTakenByAConstant) {
  TestState t;
  append_symbol(t.s.symbols.constants, "size", 12);
  EXPECT_EQ(label_statement(t, "size:", 0), ST_FAIL);
  EXPECT_EQ(t.out(), duplicate(1, "size"));
  EXPECT_EQ(t.s.symbols.labels.count(), 0);
  EXPECT_EQ(constant_value(t.s, "size"), 12);
}

TEST(Labels, NamesAreWholeAndCaseSensitive) {
  TestState t;
  ASSERT_EQ(label_statement(t, "Loop:", 1), ST_DONE);
  ASSERT_EQ(label_statement(t, "loop:", 2), ST_DONE);
  EXPECT_EQ(label_value(t.s, "Loop"), 1);
  EXPECT_EQ(label_value(t.s, "loop"), 2);
  for (const char* other : {"loop2", "loo", "LOOP", "loop:", ""}) {
    EXPECT_FALSE(is_label(t.s, other)) << other;
  }
}

TEST(Labels, EmptyNameFromALoneColon) {
  TestState t;
  EXPECT_EQ(label_statement(t, ":", 0), ST_DONE);
  EXPECT_TRUE(is_label(t.s, ""));
  EXPECT_EQ(label_statement(t, ":", 4), ST_FAIL);
  EXPECT_EQ(t.out(), duplicate(1, ""));
}

// Names of any length are kept whole: two long names that share a long
// beginning are different.
TEST(Labels, LongNamesAreStoredWhole) {
  TestState t;
  std::string base(200, 'n');
  ASSERT_EQ(label_statement(t, base + "a:", 1), ST_DONE);
  ASSERT_EQ(label_statement(t, base + "b:", 2), ST_DONE);
  EXPECT_EQ(label_value(t.s, base + "a"), 1);
  EXPECT_EQ(label_value(t.s, base + "b"), 2);
  EXPECT_FALSE(is_label(t.s, base));
  EXPECT_EQ(label_statement(t, base + "b:", 3), ST_FAIL);
  EXPECT_EQ(t.out(), duplicate(1, base + "b"));
}

TEST(Labels, TableHoldsTwoHundred) {
  TestState t;
  for (int i = 0; i < SYMBOL_CAPACITY; ++i) {
    ASSERT_EQ(label_statement(t, numbered("l", i) + ":", i * 4), ST_DONE) << i;
  }
  EXPECT_EQ(t.s.symbols.labels.count(), 200);
  EXPECT_EQ(label_value(t.s, "l199"), 199 * 4);
  t.s.scan.line_number = 201;
  EXPECT_EQ(label_statement(t, "extra:", 0), ST_FAIL);
  EXPECT_EQ(t.out(), "\ntest.asm: Error in line 201 : Unable to create label entry!");
  EXPECT_FALSE(is_label(t.s, "extra"));

  // A name that is taken is reported as such even when the table is full.
  t.s.console.clear_captured();
  EXPECT_EQ(label_statement(t, "l7:", 0), ST_FAIL);
  EXPECT_EQ(t.out(), duplicate(201, "l7"));
  EXPECT_EQ(t.s.symbols.labels.count(), 200);
}

// With the extended language the label table has no fixed size: well past
// the default's rows, past several doublings of the index, every label
// keeps its own value and a duplicate is still refused.
TEST(Labels, ExtendedTableGrows) {
  TestState t;
  t.s.extended = true;
  constexpr int COUNT = 10000;
  for (int i = 0; i < COUNT; ++i) {
    ASSERT_EQ(label_statement(t, numbered("l", i) + ":", i * 4), ST_DONE) << i;
  }
  EXPECT_EQ(t.s.symbols.labels.count(), COUNT);
  for (int i : {0, 199, 200, 201, 4095, 4096, COUNT - 1}) {
    EXPECT_EQ(label_value(t.s, numbered("l", i)), i * 4) << i;
  }
  EXPECT_FALSE(is_label(t.s, numbered("l", COUNT)));
  EXPECT_EQ(label_statement(t, "l4321:", 0), ST_FAIL);
  EXPECT_EQ(t.out(), duplicate(1, "l4321"));
  EXPECT_EQ(label_value(t.s, "l4321"), 4321 * 4);
  EXPECT_EQ(t.s.symbols.labels.count(), COUNT);
}

// A name entered twice into one table (which the definitions never do, but
// the tables allow) is found at its first row, before and after the index
// has grown past it.
TEST(SymbolTables, FirstRowOfANameWinsAcrossGrowth) {
  TestState t;
  append_symbol(t.s.symbols.labels, "twice", 1);
  append_symbol(t.s.symbols.labels, "twice", 2);
  EXPECT_EQ(label_value(t.s, "twice"), 1);
  for (int i = 0; i < 5000; ++i) append_symbol(t.s.symbols.labels, numbered("n", i), i);
  append_symbol(t.s.symbols.labels, "twice", 3);
  append_symbol(t.s.symbols.labels, "n17", -17);
  EXPECT_EQ(label_value(t.s, "twice"), 1);
  EXPECT_EQ(label_value(t.s, "n17"), 17);
  EXPECT_EQ(label_value(t.s, "n3000"), 3000);
  EXPECT_EQ(label_value(t.s, "n4999"), 4999);
  EXPECT_EQ(t.s.symbols.labels.count(), 5004);
}

// Emptying a grown table forgets every name, and it then fills again.
TEST(SymbolTables, ClearAfterGrowth) {
  TestState t;
  for (int i = 0; i < 3000; ++i) append_symbol(t.s.symbols.constants, numbered("c", i), i);
  clear_symbols(t.s);
  EXPECT_EQ(t.s.symbols.constants.count(), 0);
  EXPECT_FALSE(is_constant(t.s, "c2999"));
  EXPECT_FALSE(is_constant(t.s, "c0"));
  for (int i = 0; i < 3000; ++i) append_symbol(t.s.symbols.constants, numbered("c", i), -i);
  EXPECT_EQ(constant_value(t.s, "c1500"), -1500);
  EXPECT_EQ(constant_value(t.s, "c2999"), -2999);
  EXPECT_EQ(constant_value(t.s, "c0"), 0);
}

// Emptying the tables forgets every name, and a name entered again has its
// new value.
TEST(SymbolTables, ClearForgetsEveryName) {
  TestState t;
  for (int i = 0; i < SYMBOL_CAPACITY; ++i) {
    append_symbol(t.s.symbols.labels, numbered("n", i), i);
    append_symbol(t.s.symbols.constants, numbered("c", i), -i);
  }
  clear_symbols(t.s);
  EXPECT_EQ(t.s.symbols.labels.count(), 0);
  EXPECT_EQ(t.s.symbols.constants.count(), 0);
  EXPECT_FALSE(is_label(t.s, "n5"));
  EXPECT_FALSE(is_constant(t.s, "c5"));

  ASSERT_EQ(label_statement(t, "c5:", 77), ST_DONE);
  EXPECT_EQ(label_value(t.s, "c5"), 77);
  EXPECT_FALSE(is_constant(t.s, "c5"));
  append_symbol(t.s.symbols.constants, "n5", 88);
  EXPECT_EQ(constant_value(t.s, "n5"), 88);
  EXPECT_EQ(t.s.symbols.labels.entries[0].name, "c5");
  EXPECT_EQ(t.s.symbols.constants.entries[0].name, "n5");
}

TEST(SymbolTables, EmptyTablesFindNothing) {
  TestState t;
  for (const char* name : {"", "a", "0"}) {
    EXPECT_FALSE(is_label(t.s, name));
    EXPECT_FALSE(is_constant(t.s, name));
  }
}

}  // namespace
