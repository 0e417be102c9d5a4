// The GNU front end's mnemonics: each spelling's name, row and flags, and
// the table that decides a spelling once.
#include "gnu/mnemonics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assemble/insn_table.h"

namespace {

using gnu::MnemonicTable;

struct Spelling {
  const char* written;
  const char* name;  // lowered, in GNU's spelling
  bool has_row;
  uint8_t flags;
};

const Spelling SPELLINGS[] = {
    {"addu", "addu", true, 0},
    {"ADDU", "addu", true, 0},
    {"AddU", "addu", true, 0},
    {"c0", "cop0", true, 0},
    {"C2", "cop2", true, 0},
    {"c3", "c3", false, 0},
    {"cop0", "?", false, 0},
    {"COP1", "?", false, 0},
    {"jalr31", "?", false, 0},
    {"scd2", "?", false, 0},
    {"break", "break", true, gnu::MNEMONIC_BREAK},
    {"BREAK", "break", true, gnu::MNEMONIC_BREAK},
    {"dsll", "dsll", true, gnu::MNEMONIC_DOUBLE_SHIFT},
    {"DsRa", "dsra", true, gnu::MNEMONIC_DOUBLE_SHIFT},
    {"dsrl", "dsrl", true, gnu::MNEMONIC_DOUBLE_SHIFT},
    {"dsll32", "dsll32", true, 0},
    {"j", "j", true, gnu::MNEMONIC_OWN_CASE},
    {"JAL", "jal", true, gnu::MNEMONIC_OWN_CASE},
    {"syscall", "syscall", true, gnu::MNEMONIC_OWN_CASE},
    {"jalr", "jalr", true, 0},
    {"CVT.S.D", "cvt.s.d", true, 0},
    {"li", "li", false, 0},
    {"nosuchinsn", "nosuchinsn", false, 0},
    {"abcdefghijklmnop", "abcdefghijklmnop", false, 0},  // the longest the table keeps
};

TEST(GnuMnemonics, EachSpellingsNameRowAndFlags) {
  MnemonicTable table;
  for (int round = 0; round < 2; ++round) {  // decided, then found
    for (const Spelling& s : SPELLINGS) {
      std::string lowered;
      const gnu::MnemonicMeaning meaning = gnu::decide_mnemonic(s.written, lowered);
      EXPECT_EQ(lowered, s.name) << s.written;
      EXPECT_EQ(meaning.flags, s.flags) << s.written;
      EXPECT_EQ(meaning.row >= 0, s.has_row) << s.written;
      if (s.has_row && lowered.size() < static_cast<size_t>(MNEMONIC_SIZE) && find_insn(lowered.c_str()) >= 0) {
        EXPECT_EQ(meaning.row, find_insn(lowered.c_str())) << s.written;
      }
      const MnemonicTable::Entry* e = table.find(s.written);
      ASSERT_NE(e, nullptr) << s.written;
      EXPECT_EQ(e->name(), s.name) << s.written;
      EXPECT_EQ(e->name().data()[e->name().size()], '\0') << s.written;
      EXPECT_EQ(e->row, meaning.row) << s.written;
      EXPECT_EQ(e->flags, meaning.flags) << s.written;
    }
  }
}

// Spellings the table tells apart by their bytes past the eighth, by
// their length alone, and one too long for it, which its caller decides.
TEST(GnuMnemonics, TableTellsSpellingsApart) {
  MnemonicTable table;
  const MnemonicTable::Entry* a = table.find("abcdefghij");
  const MnemonicTable::Entry* b = table.find("abcdefghiK");
  ASSERT_TRUE(a != nullptr && b != nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->name(), "abcdefghij");
  EXPECT_EQ(b->name(), "abcdefghik");
  const MnemonicTable::Entry* one = table.find(std::string_view("a", 1));
  const MnemonicTable::Entry* with_zero = table.find(std::string_view("a\0", 2));
  ASSERT_TRUE(one != nullptr && with_zero != nullptr);
  EXPECT_NE(one, with_zero);
  EXPECT_EQ(one->name().size(), 1u);
  EXPECT_EQ(table.find("abcdefghijklmnopq"), nullptr);
  EXPECT_EQ(table.find(""), nullptr);
  EXPECT_EQ(table.find("abcdefghij"), a);
}

// Spellings of the same bytes but one more, a zero byte, are two entries
// wherever their slots meet.
TEST(GnuMnemonics, SpellingsOfOneLengthMoreAreTwo) {
  for (int batch = 0; batch < 50; ++batch) {
    MnemonicTable table;
    for (int i = 0; i < 20; ++i) {
      const std::string shorter = "n" + std::to_string(batch * 20 + i);
      const std::string longer = shorter + std::string(1, '\0');
      const MnemonicTable::Entry* a = table.find(shorter);
      const MnemonicTable::Entry* b = table.find(longer);
      if (a != nullptr) {
        EXPECT_EQ(a->name(), shorter);
      }
      if (b != nullptr) {
        EXPECT_EQ(b->name(), longer);
      }
    }
  }
}

// Past what its slots hold the table gives nullptr, never another
// spelling's entry, and what it kept stays where it was.
TEST(GnuMnemonics, FullTableGivesNoWrongEntry) {
  MnemonicTable table;
  std::vector<const MnemonicTable::Entry*> kept;
  size_t refused = 0;
  for (int i = 0; i < 4000; ++i) {
    const std::string written = "M" + std::to_string(i);
    const MnemonicTable::Entry* e = table.find(written);
    kept.push_back(e);
    if (e == nullptr) {
      ++refused;
      continue;
    }
    EXPECT_EQ(e->name(), "m" + std::to_string(i));
  }
  EXPECT_GT(refused, 0u);
  for (int i = 0; i < 4000; ++i) {
    const MnemonicTable::Entry* e = kept[static_cast<size_t>(i)];
    if (e != nullptr) {
      EXPECT_EQ(table.find("M" + std::to_string(i)), e);
    }
  }
}

}  // namespace
