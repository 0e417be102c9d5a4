// What the fuzz targets share: a state with a few symbols, the scanner's
// idea of one token, and a way to stop loudly when a rule is broken.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/asm_state.h"
#include "symbols/symbol_table.h"

namespace fuzz {

// Stops the run so that libFuzzer keeps the input as a crash.
[[noreturn]] inline void fail(const char* what) {
  std::fprintf(stderr, "\nfuzz check failed: %s\n", what);
  std::abort();
}

inline void expect(bool condition, const char* what) {
  if (!condition) fail(what);
}

// A fresh state capturing its console, standing on line 7 of the main
// source at the location of a branch, with labels and constants to refer to:
// a high address, neighbours of the branch, names that look like numbers or
// registers, and a long name.
// The fuzzers' states hash names under one fixed key, so that an input
// replays exactly as it ran.
inline constexpr NameKey FUZZ_NAME_KEY{0x243F6A8885A308D3ull, 0x13198A2E03707344ull,
                                       0xA4093822299F31D0ull};

inline std::unique_ptr<AsmState> make_state() {
  auto s = std::make_unique<AsmState>(Console::Mode::Capture, FUZZ_NAME_KEY);
  s->run.source_path = "fuzz.asm";
  s->scan.line_number = 7;
  s->out.location = 0x100;
  append_symbol(s->symbols.labels, "loop", static_cast<int32_t>(0x80000400u));
  append_symbol(s->symbols.labels, "start", 0x100);
  append_symbol(s->symbols.labels, "next", 0x104);
  append_symbol(s->symbols.labels, "far", 0x8104);
  append_symbol(s->symbols.labels, "back", -0x7F00);
  append_symbol(s->symbols.labels, std::string(200, 'L'), 0x12345678);
  append_symbol(s->symbols.constants, "c", 3);
  append_symbol(s->symbols.constants, "ff", 0xFF);
  append_symbol(s->symbols.constants, "r5", 3);
  append_symbol(s->symbols.constants, "neg", -32768);
  append_symbol(s->symbols.constants, "x_1", 7);
  append_symbol(s->symbols.constants, "5", 7);
  return s;
}

// True for the bytes that end a word in the source: bytes of 200 and more
// are the source's own and belong in words, as only the markers pass 1
// splices in are markers.
inline bool is_separator_byte(uint8_t b) {
  return b <= 0x20 || b == '!' || b == ',' || b == ';';
}

// The token the scanner would deliver at the start of the input: a word
// (its leading run of word characters) or, after a double quote, the
// contents of a string; at most TOKEN_SIZE - 1 characters either way.
inline std::string first_token(std::string_view in) {
  std::string token;
  const size_t limit = TOKEN_SIZE - 1;
  if (!in.empty() && in[0] == '"') {
    // The byte after the opening quote is contents even when it is a quote.
    for (size_t i = 1; i < in.size() && token.size() < limit; ++i) {
      const char c = in[i];
      if (c == '\0' || c == '\n' || (c == '"' && i > 1)) break;
      token.push_back(c);
    }
    return token;
  }
  for (size_t i = 0; i < in.size() && token.size() < limit; ++i) {
    if (is_separator_byte(static_cast<uint8_t>(in[i]))) break;
    token.push_back(in[i]);
  }
  return token;
}

// The input of the expression and operand targets: one token, run with the
// sticky division-by-zero state already set when the input begins with "!"
// (a separator, so never part of the token). Further words after the token
// are names to define besides the fixed ones, by turns as a constant and as
// a label, so that symbols may be named like registers, numbers or parts of
// the token.
struct TokenInput {
  std::string text;
  bool sticky = false;
  std::vector<std::string> names;
};

inline TokenInput token_input(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  TokenInput input;
  if (!in.empty() && in[0] == '!') {
    input.sticky = true;
    in.remove_prefix(1);
  }
  input.text = first_token(in);
  size_t i = input.text.size() + (!in.empty() && in[0] == '"' ? 2 : 0);
  while (i < in.size() && input.names.size() < 16) {
    if (is_separator_byte(static_cast<uint8_t>(in[i]))) {
      ++i;
      continue;
    }
    std::string name;
    while (i < in.size() && !is_separator_byte(static_cast<uint8_t>(in[i])) &&
           name.size() < TOKEN_SIZE - 1) {
      name.push_back(in[i++]);
    }
    input.names.push_back(name);
  }
  return input;
}

// Enters the input's further names that are not yet symbols.
inline void define_names(AsmState& s, const std::vector<std::string>& names) {
  int16_t n = 0;
  for (const std::string& name : names) {
    bool taken = false;
    for (const SymbolTable* table : {&s.symbols.labels, &s.symbols.constants}) {
      for (int i = 0; i < table->count(); ++i) taken = taken || table->entries[i].name == name;
    }
    if (taken) continue;
    if (n % 2 == 0) {
      append_symbol(s.symbols.constants, name, 3 + n);
    } else {
      append_symbol(s.symbols.labels, name, 0x100 + 4 * n);
    }
    ++n;
  }
}

}  // namespace fuzz
