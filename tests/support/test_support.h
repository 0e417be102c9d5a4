// Helpers for unit tests: a fresh state that captures its console, with a
// text under the scanner.
#pragma once

#include <ostream>
#include <string>

#include "common/asm_state.h"

// The names of results and token kinds, for traces and failed expectations.
inline const char* status_name(Status status) {
  switch (status) {
    case ST_OK: return "ST_OK";
    case ST_DONE: return "ST_DONE";
    case ST_FAIL: return "ST_FAIL";
    case ST_DUPLICATE: return "ST_DUPLICATE";
    case ST_TOO_MANY: return "ST_TOO_MANY";
    case ST_TOO_FEW: return "ST_TOO_FEW";
  }
  return "Status?";
}
inline const char* token_name(Token token) {
  switch (token) {
    case TK_WORD: return "TK_WORD";
    case TK_STRING: return "TK_STRING";
    case TK_EOL: return "TK_EOL";
    case TK_EOF: return "TK_EOF";
    case TK_FAIL: return "TK_FAIL";
  }
  return "Token?";
}
inline std::ostream& operator<<(std::ostream& os, Status status) {
  return os << status_name(status);
}
inline std::ostream& operator<<(std::ostream& os, Token token) { return os << token_name(token); }

// A state whose console output is kept for the test, with `text` under the
// cursor as a pass would set it (line 1, main source), its markers taken as
// spliced in (mark_spliced).
struct TestState {
  explicit TestState(std::string text = "");
  // Replaces the text under the cursor and resets the scanner position.
  void load(std::string text);
  // Everything printed so far.
  const std::string& out() const { return s.console.captured(); }

  AsmState s{Console::Mode::Capture};
  std::string text;
};

// Takes every byte of a marker's value in `text` outside comments and
// strings as a marker that pass 1 spliced in, as a text written with its
// markers reads; TestState does so for its text.
void mark_spliced(AsmState& s, const std::string& text);
// Takes no byte as a spliced marker: the text is a source's own.
void mark_none(AsmState& s);
