// What the tests that compare quillon's words with the GNU tools for MIPS
// share: whether the tools are installed, and the words of an image.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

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

}  // namespace e2e
