// GNU's macro instructions for the GNU syntax (`--syntax gnu`): li, la,
// move, the comparing branches, loads and stores of an address, ALU forms
// with an immediate and the rest, expanded exactly as the GNU assembler for
// MIPS expands them for a VR4300 with 64-bit registers and 32-bit addresses
// (-mabi=o64) under `.set noreorder`. The words come from rows of the
// instruction table (row_word).
//
// The number of words depends only on what is known when the statement is
// met: registers, and immediates whose value is known then. An immediate
// known only later (a label, or a constant set further down) never changes
// the count, so pass 1 sizes a statement with the same procedure that pass 2
// expands it with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gnu {

// One operand as the front end parsed it.
struct MacroOperand {
  enum Kind : uint8_t {
    REGISTER,      // a general register 0..31
    FPU_REGISTER,  // a floating-point register 0..31 ($f0..$f31)
    VALUE,         // an expression
    MEMORY,        // an expression with an optional (base register)
  };
  Kind kind = REGISTER;
  uint8_t reg = 0;        // REGISTER, FPU_REGISTER; MEMORY: the base when has_base
  bool has_base = false;  // MEMORY
  // VALUE, MEMORY: whether the expression was a constant already defined
  // when the statement was met. One that is not (a symbol's address, a
  // constant defined further down) is relocated with %hi/%lo or %lo.
  bool known = false;
  // VALUE, MEMORY: its value, read as 64 bits (0xffffffff is not -1):
  // when `known`, the constant; otherwise the value it has at the end, or
  // anything while that is not known yet (pass 1).
  int64_t value = 0;

  static MacroOperand gpr(int r) { return {REGISTER, static_cast<uint8_t>(r), false, false, 0}; }
  static MacroOperand fpr(int r) {
    return {FPU_REGISTER, static_cast<uint8_t>(r), false, false, 0};
  }
  static MacroOperand constant(int64_t v) { return {VALUE, 0, false, true, v}; }
  static MacroOperand later(int64_t v) { return {VALUE, 0, false, false, v}; }
  static MacroOperand memory(bool known, int64_t v) { return {MEMORY, 0, false, known, v}; }
  static MacroOperand memory(bool known, int64_t v, int base) {
    return {MEMORY, static_cast<uint8_t>(base), true, known, v};
  }
};

struct MacroStatement {
  const char* mnemonic = "";
  int count = 0;  // operands written
  MacroOperand operands[3];
  // Where the first word goes; branches count their offsets from it.
  uint32_t address = 0;
  // Whether $at is the assembler's (.set at, the default) or the user's
  // (.set noat).
  bool at_available = true;
  // The address of the section a branch's target stands in (0 for a
  // constant target): a misaligned target is named by its offset there.
  uint32_t target_section = 0;
};

// A message for the statement, printed by the front end as
// "FILE:LINE: Error: TEXT" or "FILE:LINE: Warning: TEXT".
struct MacroMessage {
  bool error = false;
  std::string text;
  // A branch's message, which only the final addresses decide: pass 1,
  // whose addresses are not final, leaves it out.
  bool needs_addresses = false;
};

// A branch reaches this far from its delay slot, in bytes.
inline constexpr int64_t BRANCH_REACH_LOW = -131072;
inline constexpr int64_t BRANCH_REACH_HIGH = 131068;
// The error for a branch whose target is `distance` bytes from the delay
// slot, beyond the reach.
std::string branch_reach_error(int64_t distance);

// The most words a macro takes: a 64-bit constant (six) and a compare and
// a branch.
inline constexpr int MACRO_MOST_WORDS = 8;

struct MacroExpansion {
  int count = 0;
  uint32_t words[MACRO_MOST_WORDS] = {};
  std::vector<MacroMessage> messages;
  bool failed() const {
    for (const MacroMessage& m : messages) {
      if (m.error) return true;
    }
    return false;
  }
};

// Whether the statement is one of GNU's macros, or an instruction written
// in a shortened form that is expanded here (two operands for three, an
// immediate where the instruction takes a register, a load of an address):
// false for an instruction the instruction table encodes as written.
bool is_gnu_macro(const MacroStatement& statement);
// Whether any form of the mnemonic is one of those: false means
// is_gnu_macro is false whatever the operands.
bool names_gnu_macro(const char* mnemonic);
// Everything of the statement but its mnemonic that is_gnu_macro reads, in
// fewer than GNU_MACRO_KEYS values: two statements of one mnemonic and one
// key get the same answer.
inline constexpr uint32_t GNU_MACRO_KEYS = 1024;
uint32_t gnu_macro_key(const MacroStatement& statement);
// The words of the statement, and its messages; pass 1 takes only the
// count, which is the same in pass 2 whatever values the operands that were
// not known turn out to have. False, with nothing expanded, for a statement
// that is_gnu_macro turns away.
bool expand_gnu_macro(const MacroStatement& statement, MacroExpansion& expansion);

}  // namespace gnu
