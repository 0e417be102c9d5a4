/*
 * Points the scanner at a test's own text.
 */
#include "support/test_support.h"

TestState::TestState(std::string initial) { load(std::move(initial)); }

void TestState::load(std::string initial) {
  text = std::move(initial);
  // Borrows text's buffer, so text is assigned first.
  s.cursor = text.c_str();
  s.at_eof = 0;
  s.line_number = 1;
  s.include_index = 0;
  s.source_path = "test.asm";
}
