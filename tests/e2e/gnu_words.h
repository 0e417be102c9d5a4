// What the tests that compare quillon's words with the GNU tools for MIPS
// share: whether the tools are installed, the words of an image, and the
// table of mnemonic spellings.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace e2e {

// Whether mips-linux-gnu-as and mips-linux-gnu-objcopy (and, when asked,
// mips-linux-gnu-ld) can be run.
inline bool gnu_tools_present(bool linker = false) {
  std::string command =
      "command -v mips-linux-gnu-as >/dev/null 2>&1 && "
      "command -v mips-linux-gnu-objcopy >/dev/null 2>&1";
  if (linker) command += " && command -v mips-linux-gnu-ld >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// The big-endian word at word index `index` of the bytes.
inline uint32_t word_at(const std::string& bytes, size_t index) {
  uint32_t word = 0;
  for (size_t i = 0; i < 4; ++i) word = (word << 8) | static_cast<uint8_t>(bytes[index * 4 + i]);
  return word;
}

// Eight upper-case hex digits.
inline std::string hex_word(uint32_t word) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", word);
  return text;
}

// A row of tools/programs/mnemonics.tsv, the one table of how quillon and
// GNU spell each mnemonic (the generated programs read it too).
struct MnemonicRow {
  std::string quillon;
  std::string gnu;
  bool extended = false;       // quillon --extended only
  size_t operand_count = 0;    // offset(base) counted as two
  bool pseudo = false;         // GNU is given the expansion
};

// Every row of the table in its order; a row of the wrong shape ends the
// list with `error` set.
inline std::vector<MnemonicRow> mnemonic_rows(std::string& error) {
  const std::string path = QUILLON_SOURCE_DIR "/tools/programs/mnemonics.tsv";
  std::ifstream in(path);
  if (!in) error = "cannot read " + path;
  std::vector<MnemonicRow> rows;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::istringstream split(line);
    for (std::string field; std::getline(split, field, '\t');) fields.push_back(field == "-" ? "" : field);
    if (fields.size() != 7 || (fields[2] != "default" && fields[2] != "extended")) {
      error = path + ":" + std::to_string(number) + ": not a row of seven fields";
      break;
    }
    std::istringstream operands(fields[3]);
    size_t count = 0;
    for (std::string word; operands >> word;) count += word == "m" ? 2 : 1;
    rows.push_back({fields[0], fields[1], fields[2] == "extended", count, !fields[5].empty()});
  }
  return rows;
}

}  // namespace e2e
