// What the tests of GNU's macros share: statements built from short
// descriptions, and each written as GNU's assembler reads it.
#pragma once

#include <cinttypes>
#include <cstdio>
#include <string>

#include "gnu/macros.h"

namespace gnu_test {

using gnu::MacroOperand;
using gnu::MacroStatement;

inline MacroOperand R(int r) { return MacroOperand::gpr(r); }
inline MacroOperand F(int r) { return MacroOperand::fpr(r); }
// A constant defined above the statement.
inline MacroOperand K(int64_t v) { return MacroOperand::constant(v); }
// A value known only later: a constant set below, or a label.
inline MacroOperand Later(int64_t v) { return MacroOperand::later(v); }
// A memory operand: value(base), or a value alone.
inline MacroOperand Mem(bool known, int64_t v, int base) {
  return MacroOperand::memory(known, v, base);
}
inline MacroOperand Mem(bool known, int64_t v) { return MacroOperand::memory(known, v); }

inline MacroStatement statement(const char* mnemonic, std::initializer_list<MacroOperand> ops,
                                uint32_t address = 0, bool at = true) {
  MacroStatement s;
  s.mnemonic = mnemonic;
  s.address = address;
  s.at_available = at;
  for (const MacroOperand& op : ops) s.operands[s.count++] = op;
  return s;
}

// A constant as GNU reads it: hexadecimal, with a minus sign for a
// negative one.
inline std::string gnu_number(int64_t v) {
  char text[32];
  if (v < 0) {
    std::snprintf(text, sizeof text, "-0x%" PRIx64, static_cast<uint64_t>(0) - static_cast<uint64_t>(v));
  } else {
    std::snprintf(text, sizeof text, "0x%" PRIx64, static_cast<uint64_t>(v));
  }
  return text;
}

// The statement in GNU's syntax. A value not known when it is met is
// written as `name`, which the caller defines below it (or a label of that
// value stands there).
inline std::string gnu_text(const MacroStatement& s, const std::string& name) {
  std::string text = s.mnemonic;
  for (int i = 0; i < s.count; ++i) {
    const MacroOperand& op = s.operands[i];
    text += i == 0 ? " " : ", ";
    switch (op.kind) {
      case MacroOperand::REGISTER:
        text += "$" + std::to_string(op.reg);
        break;
      case MacroOperand::FPU_REGISTER:
        text += "$f" + std::to_string(op.reg);
        break;
      case MacroOperand::VALUE:
        text += op.known ? gnu_number(op.value) : name;
        break;
      case MacroOperand::MEMORY:
        text += op.known ? gnu_number(op.value) : name;
        if (op.has_base) text += "($" + std::to_string(op.reg) + ")";
        break;
    }
  }
  return text;
}

}  // namespace gnu_test
