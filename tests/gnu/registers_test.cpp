// The o64 register names of the GNU front end.
#include "gnu/registers.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
