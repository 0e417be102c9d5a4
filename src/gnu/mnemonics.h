// An instruction's mnemonic as written, and what it comes to: the name in
// lower case in GNU's spelling, the row of the instruction table and the
// few mnemonics the instruction path treats apart. A table keyed by the
// written bytes decides each spelling once per run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gnu {

enum MnemonicFlag : uint8_t {
  MNEMONIC_BREAK = 1,         // break
  MNEMONIC_DOUBLE_SHIFT = 2,  // dsll, dsrl, dsra: another row for 32..63
  MNEMONIC_OWN_CASE = 4,      // j, jal, syscall: no first case of their own
};

struct MnemonicMeaning {
  int row = -1;  // the instruction table's row, -1 for none
  uint8_t flags = 0;
};

// What `written` comes to; the name in lower case into `lowered`, which
// ends with a zero byte as every std::string does.
MnemonicMeaning decide_mnemonic(std::string_view written, std::string& lowered);

class MnemonicTable {
 public:
  struct Entry {
    uint64_t key[2] = {};
    uint8_t size = 0;  // the written bytes; 0 for a free slot
    uint8_t lowered_size = 0;
    uint8_t flags = 0;
    int16_t row = -1;
    char lowered[18] = {};  // ended by a zero byte
    std::string_view name() const { return {lowered, lowered_size}; }
  };
  static constexpr size_t LONGEST = 16;  // the longest spelling the table keeps

  MnemonicTable() : slots_(SLOTS) {}
  // The entry of `written`, decided the first time; nullptr for a spelling
  // longer than LONGEST or one whose slots are all taken by others, which
  // the caller decides itself. An entry never moves.
  const Entry* find(std::string_view written);

 private:
  static constexpr size_t SLOTS = 512;
  static constexpr size_t PROBES = 8;  // a spelling's slots: a few, so that none costs more
  std::vector<Entry> slots_;
  std::string scratch_;
};

}  // namespace gnu
