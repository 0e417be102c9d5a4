// Helpers for unit tests: a fresh state that captures its console, with a
// text under the scanner.
#pragma once

#include <string>

#include "common/asm_state.h"

// A state whose console output is kept for the test, with `text` under the
// cursor as a pass would set it (line 1, main source).
struct TestState {
  explicit TestState(std::string text = "");
  // Replaces the text under the cursor and resets the scanner position.
  void load(std::string text);
  // Everything printed so far.
  const std::string& out() const { return s.console.captured(); }

  AsmState s{Console::Mode::Capture};
  std::string text;
};
