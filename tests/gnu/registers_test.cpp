// The o64 register names of the GNU front end.
#include "gnu/registers.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using gnu::RegisterFile;

TEST(GnuRegisters, NamesAndNumbers) {
  const std::pair<const char*, int> general[] = {
      {"$zero", 0}, {"$at", 1},  {"$v0", 2},   {"$v1", 3},   {"$a0", 4},   {"$a3", 7},   {"$t0", 8},
      {"$t7", 15},  {"$ta0", 12}, {"$ta3", 15}, {"$s0", 16},  {"$s7", 23},  {"$t8", 24},  {"$t9", 25},
      {"$k0", 26},  {"$k1", 27},  {"$kt0", 26}, {"$kt1", 27}, {"$gp", 28},  {"$sp", 29},  {"$s8", 30},
      {"$fp", 30},  {"$ra", 31},  {"$0", 0},    {"$12", 12},  {"$31", 31},
  };
  for (const auto& [name, number] : general) {
    const gnu::Register r = gnu::find_register(name);
    EXPECT_EQ(r.file, RegisterFile::GENERAL) << name;
    EXPECT_EQ(r.number, number) << name;
  }
  for (int n = 0; n < 32; ++n) {
    const gnu::Register r = gnu::find_register("$f" + std::to_string(n));
    EXPECT_EQ(r.file, RegisterFile::FLOAT) << n;
    EXPECT_EQ(r.number, n);
  }
}

TEST(GnuRegisters, WhatIsNoRegister) {
  for (const char* text : {"t0", "zero", "$", "$32", "$00", "$05", "$0x5", "$ZERO", "$T0", "$F1", "$f32",
                           "$f01", "$a4", "$r5", "$t10", "$s9", "$foo"}) {
    EXPECT_EQ(gnu::find_register(text).file, RegisterFile::NONE) << text;
  }
}

// Every short name of "$" and letters or digits, against the o64 names
// written out: the lookup tells each by its length and letters, and a name
// one letter or digit off (`$v2`, `$kt2`, `$ta4`, `$sq`) is no register.
TEST(GnuRegisters, EveryShortNameAgainstTheList) {
  const std::map<std::string, int> names = {
      {"zero", 0}, {"at", 1},  {"v0", 2},   {"v1", 3},   {"a0", 4},   {"a1", 5},   {"a2", 6},  {"a3", 7},
      {"t0", 8},   {"t1", 9},  {"t2", 10},  {"t3", 11},  {"t4", 12},  {"t5", 13},  {"t6", 14}, {"t7", 15},
      {"ta0", 12}, {"ta1", 13}, {"ta2", 14}, {"ta3", 15}, {"s0", 16},  {"s1", 17},  {"s2", 18}, {"s3", 19},
      {"s4", 20},  {"s5", 21}, {"s6", 22},  {"s7", 23},  {"t8", 24},  {"t9", 25},  {"k0", 26}, {"k1", 27},
      {"kt0", 26}, {"kt1", 27}, {"gp", 28},  {"sp", 29},  {"s8", 30},  {"fp", 30},  {"ra", 31},
  };
  const std::string letters = "0123456789abfgkprstvzA";
  std::vector<std::string> all = {"zero", "zerO", "zer", "zeros"};
  for (char a : letters) {
    all.push_back(std::string(1, a));
    for (char b : letters) {
      all.push_back(std::string{a, b});
      for (char c : letters) all.push_back(std::string{a, b, c});
    }
  }
  for (const std::string& name : all) {
    const gnu::Register r = gnu::find_register("$" + name);
    const auto named = names.find(name);
    int number = -1;
    bool numbered = false;
    RegisterFile file = RegisterFile::NONE;
    const bool digits = name.find_first_not_of("0123456789") == std::string::npos;
    if (digits && (name.size() == 1 || name[0] != '0') && std::stoi(name) <= 31) {
      file = RegisterFile::GENERAL, number = std::stoi(name), numbered = true;
    } else if (name[0] == 'f' && name.size() > 1 && name.find_first_not_of("0123456789", 1) == std::string::npos &&
               (name.size() == 2 || name[1] != '0') && std::stoi(name.substr(1)) <= 31) {
      file = RegisterFile::FLOAT, number = std::stoi(name.substr(1));
    } else if (named != names.end()) {
      file = RegisterFile::GENERAL, number = named->second;
    }
    EXPECT_EQ(r.file, file) << name;
    if (file != RegisterFile::NONE) {
      EXPECT_EQ(r.number, number) << name;
      EXPECT_EQ(r.numbered, numbered) << name;
    }
  }
}

}  // namespace
