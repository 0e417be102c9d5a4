/*
 * Puts a text under the scanner and walks it with a small lexer to find which marker bytes count
 * as spliced in, kept as offsets from the text's address.
 */
#include "support/test_support.h"

TestState::TestState(std::string initial) { load(std::move(initial)); }

void TestState::load(std::string initial) {
  text = std::move(initial);
  // The cursor points into the member's own buffer, so the text has to be in place first.
  s.scan.cursor = text.c_str();
  s.scan.at_eof = false;
  s.scan.line_number = 1;
  s.scan.include_index = 0;
  s.run.source_path = "test.asm";
  mark_spliced(s, text);
}

void mark_spliced(AsmState& s, const std::string& text) {
  s.scan.text_origin = reinterpret_cast<uintptr_t>(text.c_str());
  s.scan.spliced_markers.clear();
  s.scan.pending_returns.clear();
  enum { SPACE, WORD, COMMENT, STRING_FIRST, STRING } lex = SPACE;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<uint8_t>(text[i]);
    if (c == '\n') {
      lex = SPACE;
    } else if (lex == COMMENT) {
    } else if (lex == STRING_FIRST) {
      // The character after the opening quote is content even if it is a quote: in "";x the string
      // is still open at the semicolon.
      lex = STRING;
    } else if (lex == STRING) {
      if (c == '"') lex = SPACE;
    } else if (c == MARK_RETURN || c >= MARK_INCLUDE_BASE) {
      s.scan.spliced_markers.push_back(i);
      lex = SPACE;
    } else if (c == ';') {
      lex = COMMENT;
    } else if (c == '"' && lex == SPACE) {
      lex = STRING_FIRST;
    } else {
      // A quote opens a string only in the SPACE state; in a"b it stays part of the word.
      lex = c <= 0x20 || c == ',' || c == '!' ? SPACE : WORD;
    }
  }
}

void mark_none(AsmState& s) {
  s.scan.spliced_markers.clear();
  s.scan.pending_returns.clear();
}
