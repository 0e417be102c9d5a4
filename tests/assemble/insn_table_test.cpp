#include "assemble/insn_table.h"
#include "support/pattern_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "common/kinds.h"

namespace {

// The search every lookup must agree with: the first row, from row 0
// upwards, whose mnemonic equals the text exactly.
int linear_find(const std::string& text) {
  for (int row = 0; row < INSN_COUNT; ++row) {
    if (std::strcmp(insn_rows()[row].mnemonic, text.c_str()) == 0) return row;
  }
  return -1;
}

TEST(InsnTable, MnemonicsAreDistinctShortLowercaseNames) {
  std::set<std::string> seen;
  for (int row = 0; row < INSN_COUNT; ++row) {
    const InsnEntry& entry = insn_rows()[row];
    size_t length = strnlen(entry.mnemonic, sizeof entry.mnemonic);
    ASSERT_LT(length, sizeof entry.mnemonic) << row;
    EXPECT_GT(length, 0u) << row;
    for (size_t i = 0; i < length; ++i) {
      char c = entry.mnemonic[i];
      EXPECT_TRUE(std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)))
          << entry.mnemonic;
    }
    EXPECT_TRUE(seen.insert(entry.mnemonic).second) << "duplicate " << entry.mnemonic;
  }
}

// Each operand position below the count has a kind and its letter; a memory
// operand has its base letter too; positions beyond the count have neither.
TEST(InsnTable, OperandsAndPatternLettersAgree) {
  for (int row = 0; row < INSN_ROWS; ++row) {
    const InsnEntry& entry = insn_rows()[row];
    SCOPED_TRACE(entry.mnemonic);
    ASSERT_EQ(strnlen(entry.pattern, sizeof entry.pattern), 32u);
    ASSERT_LE(entry.operand_count, 3);
    for (char c : std::string(entry.pattern)) {
      EXPECT_NE(std::strchr("01abcB", c), nullptr) << "character " << c;
    }
    std::string pattern = entry.pattern;
    for (int i = 0; i < 3; ++i) {
      char lower = static_cast<char>('a' + i);
      char upper = static_cast<char>('A' + i);
      bool used = i < entry.operand_count;
      bool memory = used && entry.operand_kind[i] == OP_BASE_OFFSET;
      if (used) {
        EXPECT_NE(entry.operand_kind[i], OP_NONE) << i;
        EXPECT_NE(entry.operand_kind[i], OP_ADDRESS) << i;
        EXPECT_LE(entry.operand_kind[i], OP_FPU_REGISTER) << i;
      } else {
        EXPECT_EQ(entry.operand_kind[i], OP_NONE) << i;
      }
      EXPECT_EQ(pattern.find(lower) != std::string::npos, used) << lower;
      EXPECT_EQ(pattern.find(upper) != std::string::npos, memory) << upper;
      // Every field is one contiguous run of its letter.
      for (char letter : {lower, upper}) {
        size_t first = pattern.find(letter);
        if (first == std::string::npos) continue;
        size_t last = pattern.rfind(letter);
        EXPECT_EQ(pattern.substr(first, last + 1 - first), std::string(last + 1 - first, letter)) << letter;
      }
    }
  }
}

TEST(InsnTable, RowsAtKnownPlaces) {
  struct Case {
    int row;
    const char* mnemonic;
    int count;
    std::vector<int> kinds;
    const char* pattern;
  };
  const Case cases[] = {
      {0, "add", 3, {1, 1, 1}, "000000bbbbbcccccaaaaa00000100000"},
      {23, "cache", 2, {5, 8, 0}, "101111BBBBBaaaaabbbbbbbbbbbbbbbb"},
      {47, "eret", 0, {0, 0, 0}, "01000010000000000000000000011000"},
      {48, "j", 1, {7, 0, 0}, "000010aaaaaaaaaaaaaaaaaaaaaaaaaa"},
      {49, "jal", 1, {7, 0, 0}, "000011aaaaaaaaaaaaaaaaaaaaaaaaaa"},
      {50, "jalr31", 1, {1, 0, 0}, "000000aaaaa000001111100000001001"},
      {51, "jalr", 2, {1, 1, 0}, "000000bbbbb00000aaaaa00000001001"},
      {95, "sw", 2, {1, 8, 0}, "101011BBBBBaaaaabbbbbbbbbbbbbbbb"},
      {98, "sync", 0, {0, 0, 0}, "00000000000000000000000000001111"},
      {102, "teq", 3, {1, 1, 9}, "000000aaaaabbbbbcccccccccc110100"},
      {118, "bc1t", 1, {2, 0, 0}, "0100010100000001aaaaaaaaaaaaaaaa"},
      {132, "cop1", 1, {10, 0, 0}, "0100011aaaaaaaaaaaaaaaaaaaaaaaaa"},
      {153, "nop", 0, {0, 0, 0}, "00000000000000000000000000000000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(find_insn(c.mnemonic), c.row) << c.mnemonic;
    EXPECT_EQ(insn_operand_count(c.mnemonic), c.count) << c.mnemonic;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(insn_operand_kind(c.mnemonic, i), c.kinds[i]) << c.mnemonic << i;
    char pattern[40];
    std::memset(pattern, 'Z', sizeof pattern);
    copy_insn_pattern(c.mnemonic, pattern);
    EXPECT_STREQ(pattern, c.pattern) << c.mnemonic;
    EXPECT_EQ(pattern[33], 'Z') << c.mnemonic;
  }
}

TEST(InsnTable, FindIsExactAndCaseSensitive) {
  const char* misses[] = {"ADD", "Add", "aDd", "ad", "add ", " add", "", "addx", "jalr3", "jalr311",
                          "nop:", ".byte", "lwc3", "r1", "addiuxx", "syscalls"};
  for (const char* text : misses) EXPECT_EQ(find_insn(text), -1) << '"' << text << '"';
}

// The mnemonics of rows first..last-1 and texts one edit away from each: a
// character less at either end, one of `extras` added at either end, one
// character made upper case, one past it, or with its top bit flipped.
std::vector<std::string> texts_near_mnemonics(int first, int last, std::initializer_list<char> extras) {
  std::vector<std::string> texts;
  for (int row = first; row < last; ++row) {
    const std::string name = insn_rows()[row].mnemonic;
    texts.push_back(name);
    texts.push_back(name.substr(0, name.size() - 1));
    texts.push_back(name.substr(1));
    for (char extra : extras) {
      texts.push_back(name + extra);
      texts.push_back(extra + name);
    }
    for (size_t i = 0; i < name.size(); ++i) {
      std::string changed = name;
      changed[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(changed[i])));
      texts.push_back(changed);
      changed[i] = static_cast<char>(name[i] + 1);
      texts.push_back(changed);
      changed[i] = static_cast<char>(name[i] ^ 0x80);
      texts.push_back(changed);
    }
  }
  return texts;
}

// The index answers exactly what the search from row 0 answers, for every
// mnemonic and for texts one edit away from one.
TEST(InsnTable, IndexAgreesWithLinearSearch) {
  std::vector<std::string> texts =
      texts_near_mnemonics(0, INSN_COUNT, {'a', 'l', 'u', '0', '1', '2', '3', 'i', 'v', ':', '\x80', '\xff'});
  for (const char* text : {"", "a", "z", "\x01", "abcdefg", "abcdefgh", "abcdefghijklmnop"}) texts.push_back(text);
  for (const std::string& text : texts) EXPECT_EQ(find_insn(text.c_str()), linear_find(text)) << '"' << text << '"';
}

// The search the extended language's lookup must agree with: the first row
// after the default ones whose mnemonic equals the text and is no default
// mnemonic.
int linear_find_extended(const std::string& text) {
  if (linear_find(text) >= 0) return -1;
  for (int row = INSN_COUNT; row < INSN_ROWS; ++row) {
    if (text == insn_rows()[row].mnemonic) return row;
  }
  return -1;
}

// Each lookup finds its own language's rows only: the default one (and the
// one-step word lookup) never a row of the extended language, whose mnemonics
// of up to nine characters the second index finds, for every mnemonic and
// for texts one edit away from one.
TEST(InsnTable, EachLanguageFindsItsOwnRows) {
  std::vector<std::string> texts = texts_near_mnemonics(0, INSN_ROWS, {'s', 'd', '.', '1', '\x80'});
  for (const char* text : {"", "c.", "c.eq", "round.w.s.", "abcdefghijklmno", "abcdefghijklmnop"}) {
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    SCOPED_TRACE('"' + text + '"');
    const int extended = find_extended_insn(text.c_str());
    EXPECT_EQ(extended, linear_find_extended(text));
    EXPECT_EQ(find_insn(text.c_str()), linear_find(text));
    char padded[32] = {};
    std::memcpy(padded, text.data(), std::min(text.size(), sizeof padded - 1));
    if (extended >= 0) {
      EXPECT_EQ(find_insn_word(padded, text.size()), -1);
    }
  }
  EXPECT_GE(find_extended_insn("round.w.s"), INSN_COUNT);
  EXPECT_GE(find_extended_insn("c.ngle.d"), INSN_COUNT);
  EXPECT_EQ(find_extended_insn("syscall"), -1);
}

// The forms of a default mnemonic with fewer operands belong to the extended
// language; each operand count finds its own row.
TEST(InsnTable, FormsByOperandCount) {
  struct Case {
    const char* mnemonic;
    int count;
    bool extended;
    const char* pattern;  // nullptr: no form takes that many
  };
  const Case cases[] = {
      {"syscall", 1, false, "000000aaaaaaaaaaaaaaaaaaaa001100"},
      {"syscall", 0, false, nullptr},
      {"syscall", 0, true, "00000000000000000000000000001100"},
      {"syscall", 1, true, "000000aaaaaaaaaaaaaaaaaaaa001100"},
      {"break", 0, true, "00000000000000000000000000001101"},
      {"teq", 2, true, "000000aaaaabbbbb0000000000110100"},
      {"teq", 2, false, nullptr},
      {"teq", 1, true, nullptr},
      {"tne", 2, true, "000000aaaaabbbbb0000000000110110"},
      {"jalr", 1, true, "000000aaaaa000001111100000001001"},
      {"jalr", 2, true, "000000bbbbb00000aaaaa00000001001"},
      {"jalr", 3, true, nullptr},
      {"add", 2, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mnemonic) + " " + std::to_string(c.count) + (c.extended ? " extended" : ""));
    const int row = find_insn(c.mnemonic);
    ASSERT_GE(row, 0);
    const int form = insn_form(row, c.count, c.extended);
    if (c.pattern == nullptr) {
      EXPECT_EQ(form, -1);
      continue;
    }
    ASSERT_GE(form, 0);
    EXPECT_STREQ(insn_rows()[form].mnemonic, c.mnemonic);
    EXPECT_EQ(insn_rows()[form].operand_count, c.count);
    EXPECT_STREQ(insn_rows()[form].pattern, c.pattern);
  }
  EXPECT_EQ(insn_most_operands(find_insn("teq"), true), 3);
  EXPECT_EQ(insn_most_operands(find_insn("syscall"), false), 1);
  EXPECT_FALSE(insn_has_forms(find_insn("syscall"), false));
  EXPECT_TRUE(insn_has_forms(find_insn("syscall"), true));
  EXPECT_FALSE(insn_has_forms(find_insn("add"), true));
}

}  // namespace

// The branches and jumps, found from the rows' operands and words, are the
// rows whose names say so: every b... but break, and j, jal, jr, jalr.
TEST(InsnTable, DelaySlotsAreThoseOfTheBranchesAndJumps) {
  const InsnEntry* rows = insn_rows();
  int branches = 0;
  for (int row = 0; row < INSN_ROWS; ++row) {
    const std::string name = rows[row].mnemonic;
    const bool named = (name[0] == 'b' && name != "break") || name == "j" || name == "jal" ||
                       name == "jr" || name.rfind("jalr", 0) == 0;
    EXPECT_EQ(insn_has_delay_slot(row), named) << name << " (row " << row << ")";
    branches += named;
  }
  EXPECT_GT(branches, 30);
  EXPECT_FALSE(insn_has_delay_slot(-1));
  EXPECT_FALSE(insn_has_delay_slot(INSN_ROWS));
}
