// Helpers for unit tests: a fresh state that captures its console, with a
// text under the scanner.
#pragma once

#include <string>

#include "common/asm_state.h"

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
