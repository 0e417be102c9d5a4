// A plain model of the expression language and the operand kinds, written
// for clarity rather than speed: every step is the literal rule, strings are
// copied freely and symbols are found by walking the table rows. The fuzz
// targets compare the assembler's answers with the model's.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "common/asm_state.h"
#include "symbols/expression.h"

namespace model {

// The outcome of one expression. When ok is false the value stays 0, and printed may still be
// empty, since several syntax errors fail silently.
struct Evaluation {
  int32_t value = 0;
  bool ok = false;
  bool div_zero_seen = false;  // the flag after the evaluation
  std::string printed;         // diagnostics, each after its location prefix
};

// The symbol tables and the position that diagnostics name.
struct Context {
  // The state is only read; the sticky flag and the messages live in this object, so running the
  // model leaves the assembler's state as it was.
  const AsmState& s;
  // Built from source_path alone, so it matches the assembler's prefix for a state whose include
  // index is 0.
  std::string prefix;  // the location prefix, "\n<source>: "
  bool div_zero_seen;
  std::string printed;

  explicit Context(const AsmState& state)
      : s(state),
        prefix("\n" + state.run.source_path + ": "),
        div_zero_seen(state.symbols.div_zero_seen) {}

  void say(const char* format) {
    char line[128];
    std::snprintf(line, sizeof line, format, static_cast<long>(s.scan.line_number));
    printed += prefix + line;
  }
};

// The first row with the name wins if there are duplicates. The optional keeps a symbol whose
// value is 0 apart from a missing one.
inline std::optional<int32_t> find_row(const SymbolTable& table, const std::string& name) {
  for (int i = 0; i < table.count(); ++i) {
    if (table.entries[i].name == name) return table.entries[i].value;
  }
  return std::nullopt;
}

inline bool is_label(const AsmState& s, const std::string& name) {
  return find_row(s.symbols.labels, name).has_value();
}

inline bool is_symbol(const AsmState& s, const std::string& name) {
  return is_label(s, name) || find_row(s.symbols.constants, name).has_value();
}

// strchr also finds the terminator of the set, so a NUL must be ruled out first.
inline bool in(char c, const char* set) { return c != '\0' && std::strchr(set, c) != nullptr; }

inline int32_t digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The range runs from '0' to 'z' in ASCII, so it also takes in characters such as ':', '=', '@'
// and '_', while '$', '%', parentheses and the operators lie outside it.
inline bool is_name_char(char c) {
  const auto code = static_cast<unsigned char>(c);
  return code >= 48 && code <= 122;
}

// Names become "$" and eight hexadecimal digits; a run of 256 name
// characters is a syntax error.
inline bool substitute(Context& cx, const std::string& text, std::string& out) {
  size_t i = 0;
  while (i < text.size()) {
    if (!is_name_char(text[i])) {
      out += text[i++];
      continue;
    }
    std::string run;
    while (i < text.size() && is_name_char(text[i])) run += text[i++];
    if (run.size() >= 256) {
      cx.say("Syntax Error in line %ld!");
      return false;
    }
    std::optional<int32_t> value = find_row(cx.s.symbols.constants, run);
    if (!value) value = find_row(cx.s.symbols.labels, run);
    if (!value) {
      out += run;
      continue;
    }
    char hex[16];
    std::snprintf(hex, sizeof hex, "$%08X", static_cast<uint32_t>(*value));
    out += hex;
  }
  return true;
}

// Judges each character together with its successor and returns the first error found from the
// left. The order of the tests therefore decides which status is reported when a text breaks
// several rules.
inline ExprStatus check(const std::string& t) {
  const size_t n = t.size();
  if (n == 0) return EX_EMPTY;
  int radix = 10;
  int depth = 0;
  for (size_t i = 0; i < n; ++i) {
    const char c = t[i];
    if (!in(c, "()|&-+*/0123456789ABCDEFabcdef%$")) return EX_BAD_CHAR;
    // A minus is missing from this set and from the one for '(' because it may act as a sign
    // there. After another operator it is refused, so "2*-3" is a bad sequence.
    if (i == 0 && in(c, ")|&+*/")) return EX_BAD_SEQUENCE;
    if (i == n - 1 && in(c, "(|&+-*/%$")) return EX_BAD_SEQUENCE;
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (i + 1 >= n) continue;
    const char d = t[i + 1];
    if (c == '(' && in(d, ")|&+*/")) return EX_BAD_SEQUENCE;
    if (c == ')' && !in(d, "|&+-*/)")) return EX_BAD_SEQUENCE;
    if (in(c, "|&-+*/")) {
      // An operator ends the literal before it, so a prefix holds for one number only: in "$10+10"
      // the second number is decimal.
      radix = 10;
      if (in(d, "|&-+*/)")) return EX_BAD_SEQUENCE;
    }
    if (c == '%') {
      radix = 2;
      if (!in(d, "01")) return EX_BAD_SEQUENCE;
    }
    if (c == '$') {
      radix = 16;
      if (!in(d, "0123456789ABCDEFabcdef")) return EX_BAD_SEQUENCE;
    }
    if (in(c, "0123456789ABCDEFabcdef")) {
      if (in(d, "$%(")) return EX_BAD_SEQUENCE;
      if (radix == 2 && in(d, "23456789ABCDEFabcdef")) return EX_BAD_DIGIT;
      // The test looks at the digit after another digit, so a single letter passes without a
      // prefix: "a" is 10, while "1a" is a bad digit.
      if (radix == 10 && in(d, "ABCDEFabcdef")) return EX_BAD_DIGIT;
    }
  }
  // Parentheses are judged after the whole text has passed, so a bad sequence takes precedence
  // over EX_PAREN.
  return depth == 0 ? EX_OK : EX_PAREN;
}

// Evaluates t[first..last], both ends included, by splitting at one operator and calling itself
// for the two sides. The text must have passed check. An empty range yields 0, which is how "-5"
// works: it is split into nothing and 5, giving 0 - 5.
inline int32_t range(Context& cx, const std::string& t, int first, int last, bool is_operand,
                     ExprStatus& status) {
  if (first <= last && t[first] == '(') {
    int depth = 1;
    int k = first + 1;
    for (; k < static_cast<int>(t.size()); ++k) {
      if (t[k] == '(') ++depth;
      if (t[k] == ')' && --depth == 0) break;
    }
    // The outer pair is dropped only if the first parenthesis closes at the very end; in "(1)+(2)"
    // it closes at index 2, so the text is split at the plus instead.
    if (k == last) return range(cx, t, first + 1, last - 1, is_operand, status);
  }
  // Once the flag is set, each operand prints this message and counts as 0, but the status is
  // untouched. With the flag set beforehand, "5" is still 5, while "5+1" prints twice and succeeds
  // with 0.
  if (is_operand && cx.div_zero_seen) {
    cx.say("Divison by zero error BEFORE line %ld! ;)");
    return 0;
  }
  // The operators run from loosest to tightest, and the leftmost one outside parentheses splits
  // the range. The right side thus keeps later operators of the same kind: "10-4-3" is 10-(4-3) =
  // 9, and "8/2*4" is 8/(2*4) = 1.
  for (const char op : std::string("|&+-/*")) {
    int depth = 0;
    for (int k = first; k <= last; ++k) {
      if (t[k] == '(') ++depth;
      if (t[k] == ')') --depth;
      if (t[k] != op || depth != 0) continue;
      // The sides are evaluated on demand because their order shows in the messages. "1/0+2" sets
      // the flag on the left, so the 2 prints the BEFORE message; "2+1/0" has read the 2 already
      // and does not.
      auto left = [&] { return static_cast<uint32_t>(range(cx, t, first, k - 1, true, status)); };
      auto right = [&] { return static_cast<uint32_t>(range(cx, t, k + 1, last, true, status)); };
      uint32_t a = 0;
      uint32_t b = 0;
      switch (op) {
        case '|': a = left(); b = right(); return static_cast<int32_t>(a | b);
        case '&': a = left(); b = right(); return static_cast<int32_t>(a & b);
        case '+': a = left(); b = right(); return static_cast<int32_t>(a + b);
        case '-': a = left(); b = right(); return static_cast<int32_t>(a - b);
        // Multiplication and division take the right side first, unlike the other operators.
        case '*': b = right(); a = left(); return static_cast<int32_t>(a * b);
        case '/': {
          b = right();
          // Returns before the left side is evaluated, so that side can print nothing.
          if (b == 0) {
            cx.div_zero_seen = true;
            status = EX_DIV_ZERO;
            return 0;
          }
          a = left();
          // Divided in 64 bits because the smallest 32-bit value divided by -1 does not fit in 32;
          // the result wraps back to that smallest value.
          const int64_t q = static_cast<int64_t>(static_cast<int32_t>(a)) /
                            static_cast<int64_t>(static_cast<int32_t>(b));
          return static_cast<int32_t>(static_cast<uint32_t>(q));
        }
      }
    }
  }
  uint32_t value = 0;
  int k = first;
  uint32_t radix = 10;
  if (first <= last && (t[first] == '$' || t[first] == '%')) {
    radix = t[first] == '$' ? 16 : 2;
    ++k;
  }
  // Unsigned arithmetic wraps modulo 2^32, so 4294967295 reads as -1.
  for (; k <= last; ++k) value = value * radix + static_cast<uint32_t>(digit(t[k]));
  return static_cast<int32_t>(value);
}

// Runs substitute, check and range in turn, each only if the one before succeeded. The flag comes
// from the caller rather than from the state, so several evaluations can be chained, and it is
// handed back even on failure.
inline Evaluation evaluate(const AsmState& s, bool div_zero_seen, const std::string& text) {
  Context cx(s);
  cx.div_zero_seen = div_zero_seen;
  Evaluation e;
  std::string sub;
  if (substitute(cx, text, sub)) {
    ExprStatus status = check(sub);
    int32_t value = 0;
    if (status == EX_OK) value = range(cx, sub, 0, static_cast<int>(sub.size()) - 1, false, status);
    // Tested again because range may have changed the status to EX_DIV_ZERO.
    if (status == EX_OK) {
      e.value = value;
      e.ok = true;
    } else if (status == EX_PAREN) {
      cx.say("Parathensis Error in line %ld!");
    } else if (status == EX_DIV_ZERO) {
      cx.say("Division by zero in line %ld!");
    }
  }
  e.div_zero_seen = cx.div_zero_seen;
  e.printed = cx.printed;
  return e;
}

// The memory fields are filled only for OP_BASE_OFFSET. If ok is false, value may still hold the
// number that was out of range.
struct Operand {
  int32_t value = 0;
  bool ok = false;
  int32_t mem_offset = 0;
  int16_t mem_base = 0;
  bool div_zero_seen = false;
  std::string printed;
};

// With --extended, the number of a register written by a name of the extended
// language that no symbol has: a general register's ABI name (not when the
// name after the prefix r is a symbol), or f0..f31 for a floating-point one.
inline std::optional<int32_t> register_name(const AsmState& s, const std::string& text, bool general) {
  // The position in the table is the register number, so the order must not change.
  static const char* const ABI[] = {"zero", "at", "v0", "v1", "a0", "a1", "a2", "a3", "t0", "t1", "t2",
                                    "t3",   "t4", "t5", "t6", "t7", "s0", "s1", "s2", "s3", "s4", "s5",
                                    "s6",   "s7", "t8", "t9", "k0", "k1", "gp", "sp", "fp", "ra"};
  if (!s.extended) return std::nullopt;
  // After a "$" every name is a register; without one, a symbol keeps its
  // name, and "ra" is what the default language reads (r10 or a's value).
  const bool dollar = !text.empty() && text[0] == '$';
  const std::string name = dollar ? text.substr(1) : text;
  if (!dollar && (is_symbol(s, name) || name == "ra")) return std::nullopt;
  if (!general) {
    for (int n = 0; n < 32; ++n) {
      // One leading zero is accepted below ten: f5 and f05 are the same register, but f010 is
      // none.
      if (name == "f" + std::to_string(n) || (n < 10 && name == "f0" + std::to_string(n))) return n;
    }
    return std::nullopt;
  }
  // A second name for register 30, which the table lists as fp.
  if (name == "s8") return 30;
  for (int n = 0; n < 32; ++n) {
    if (name == ABI[n]) return n;
  }
  return std::nullopt;
}

// One operand of a kind, on a state whose sticky flag is div_zero_seen.
inline Operand operand(const AsmState& s, bool div_zero_seen, const std::string& text,
                       OperandKind kind) {
  Operand o;
  o.div_zero_seen = div_zero_seen;
  // Evaluates a text, collecting what it prints and the sticky flag.
  auto eval = [&](const std::string& t) {
    Evaluation e = evaluate(s, o.div_zero_seen, t);
    o.div_zero_seen = e.div_zero_seen;
    o.printed += e.printed;
    return e;
  };
  auto strip = [&](const std::string& t, char prefix) {
    return !is_symbol(s, t) && !t.empty() && t[0] == prefix ? t.substr(1) : t;
  };
  auto ranged = [&](const std::string& t, char prefix, int32_t low, int32_t high) {
    Evaluation e = eval(strip(t, prefix));
    o.ok = e.ok && e.value >= low && e.value <= high;
    o.value = e.value;
  };
  auto named = [&](bool general) {
    const std::optional<int32_t> number = register_name(s, text, general);
    if (number) {
      o.ok = true;
      o.value = *number;
    }
    return number.has_value();
  };
  switch (kind) {
    case OP_REGISTER:
      if (!named(true)) ranged(text, 'r', 0, 31);
      break;
    case OP_FPU_REGISTER:
      if (!named(false)) ranged(text, 'r', 0, 31);
      break;
    case OP_IMMEDIATE: ranged(text, '#', -32768, 65535); break;
    case OP_CODE20: ranged(text, '#', 0, 0xFFFFF); break;
    case OP_UNSIGNED16: ranged(text, '#', 0, 65535); break;
    case OP_SHIFT: ranged(text, '#', 0, 31); break;
    case OP_CODE10: ranged(text, '#', 0, 1023); break;
    case OP_CODE25: ranged(text, '#', 0, 0x1FFFFFF); break;
    case OP_ADDRESS: ranged(text, '#', 0, 0x7FFFFFFF); break;
    case OP_VALUE: ranged(text, '#', INT32_MIN, INT32_MAX); break;
    case OP_RELATIVE: {
      Evaluation e = eval(text);
      uint32_t v = static_cast<uint32_t>(e.value);
      if (is_label(s, text)) v -= static_cast<uint32_t>(s.out.location) + 4;
      const auto displacement = static_cast<int32_t>(v);
      // The extended language also reaches the multiples of four of the
      // 16-bit word field.
      const bool far = s.extended && displacement >= -131072 && displacement <= 131068 &&
                       displacement % 4 == 0;
      o.ok = e.ok && ((displacement >= -32768 && displacement <= 32767) || far);
      o.value = displacement >> 2;
      break;
    }
    case OP_TARGET: {
      Evaluation e = eval(text);
      o.ok = e.ok;
      o.value = static_cast<int32_t>((static_cast<uint32_t>(e.value) & 0x0FFFFFFF) >> 2);
      // With --extended the target lies in the 256 MB region of the delay slot.
      const uint32_t slot = static_cast<uint32_t>(s.out.location) + 4u;
      if (e.ok && s.extended && ((static_cast<uint32_t>(e.value) ^ slot) & 0xF0000000u) != 0) {
        o.ok = false;
        o.printed += "\n" + s.run.source_path + ": Error in line " +
                     std::to_string(s.scan.line_number) + " : Jump target >" + text +
                     "< lies outside the 256 MB region of the jump!";
      }
      break;
    }
    case OP_BASE_OFFSET: {
      const size_t open = text.find('(');
      if (open == std::string::npos || open > 33) break;
      const std::string offset_text = text.substr(0, open);
      int32_t offset = 0;
      if (!offset_text.empty()) {
        Evaluation e = eval(offset_text);
        if (!e.ok || e.value < -32768 || e.value > 32767) break;
        offset = e.value;
      }
      const size_t close = text.find(')', open + 1);
      if (close == std::string::npos || close + 1 != text.size() || close - open - 1 > 33) break;
      const std::string base_text = text.substr(open + 1, close - open - 1);
      int32_t base = 0;
      if (const std::optional<int32_t> number = register_name(s, base_text, true)) {
        base = *number;
      } else {
        Evaluation e = eval(strip(base_text, 'r'));
        if (!e.ok || e.value < 0 || e.value > 31) break;
        base = e.value;
      }
      o.ok = true;
      o.value = 0;
      o.mem_offset = offset;
      o.mem_base = static_cast<int16_t>(base);
      break;
    }
    default: break;
  }
  return o;
}

}  // namespace model
