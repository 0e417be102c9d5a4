#include "gnu/mnemonics.h"

#include <cstring>

#include "assemble/insn_table.h"
#include "gnu/lexer.h"

namespace gnu {

MnemonicMeaning decide_mnemonic(std::string_view written, std::string& lowered) {
  lower_into(written, lowered);
  // GNU's spellings where the table's differ: c0..c2 are cop0..cop2, and
  // the table's own cop0..cop2, jalr31, scd1 and scd2 are no instruction.
  const std::string_view m = lowered;
  if (m.size() == 2 && m[0] == 'c' && m[1] >= '0' && m[1] <= '2') {
    lowered = std::string("cop") + m[1];
  } else if (m == "cop0" || m == "cop1" || m == "cop2" || m == "jalr31" || m == "scd1" || m == "scd2") {
    lowered = "?";
  }
  MnemonicMeaning meaning;
  const std::string_view name = lowered;
  if (name == "break") meaning.flags |= MNEMONIC_BREAK;
  if (name == "dsll" || name == "dsrl" || name == "dsra") meaning.flags |= MNEMONIC_DOUBLE_SHIFT;
  if (name == "j" || name == "jal" || name == "syscall") meaning.flags |= MNEMONIC_OWN_CASE;
  if (name.size() < static_cast<size_t>(MNEMONIC_SIZE)) {
    meaning.row = find_insn(lowered.c_str());
    if (meaning.row < 0) meaning.row = find_extended_insn(lowered.c_str());
  }
  return meaning;
}

const MnemonicTable::Entry* MnemonicTable::find(std::string_view written) {
  if (written.empty() || written.size() > LONGEST) return nullptr;
  uint64_t key[2] = {};
  std::memcpy(key, written.data(), written.size());
  // Of the bytes only: spellings that differ by zero bytes at their end
  // meet in one slot, and their sizes tell them apart.
  uint64_t hash = key[0] * 0x9E3779B97F4A7C15u ^ key[1] * 0xC2B2AE3D27D4EB4Fu;
  hash ^= hash >> 29;
  const size_t first = static_cast<size_t>(hash) & (SLOTS - 1);
  for (size_t probe = 0; probe < PROBES; ++probe) {
    Entry& e = slots_[(first + probe) & (SLOTS - 1)];
    if (e.size == written.size() && e.key[0] == key[0] && e.key[1] == key[1]) return &e;
    if (e.size != 0) continue;
    const MnemonicMeaning meaning = decide_mnemonic(written, scratch_);
    if (scratch_.size() >= sizeof e.lowered) return nullptr;
    e.key[0] = key[0];
    e.key[1] = key[1];
    e.size = static_cast<uint8_t>(written.size());
    e.lowered_size = static_cast<uint8_t>(scratch_.size());
    std::memcpy(e.lowered, scratch_.c_str(), scratch_.size() + 1);
    e.flags = meaning.flags;
    e.row = static_cast<int16_t>(meaning.row);
    return &e;
  }
  return nullptr;
}

}  // namespace gnu
