#include "support/test_support.h"

TestState::TestState(std::string initial) { load(std::move(initial)); }

void TestState::load(std::string initial) {
  text = std::move(initial);
  s.cursor = text.c_str();
  s.at_eof = false;
  s.line_number = 1;
  s.include_index = 0;
  s.source_path = "test.asm";
  mark_spliced(s, text);
}

void mark_spliced(AsmState& s, const std::string& text) {
  s.text_origin = reinterpret_cast<uintptr_t>(text.c_str());
  s.spliced_markers.clear();
  s.pending_returns.clear();
  enum { SPACE, WORD, COMMENT, STRING_FIRST, STRING } lex = SPACE;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<uint8_t>(text[i]);
    if (c == '\n') {
      lex = SPACE;
    } else if (lex == COMMENT) {
    } else if (lex == STRING_FIRST) {
      lex = STRING;
    } else if (lex == STRING) {
      if (c == '"') lex = SPACE;
    } else if (c == MARK_RETURN || c >= MARK_INCLUDE_BASE) {
      s.spliced_markers.push_back(i);
      lex = SPACE;
    } else if (c == ';') {
      lex = COMMENT;
    } else if (c == '"' && lex == SPACE) {
      lex = STRING_FIRST;
    } else {
      lex = c <= 0x20 || c == ',' || c == '!' ? SPACE : WORD;
    }
  }
}

void mark_none(AsmState& s) {
  s.spliced_markers.clear();
  s.pending_returns.clear();
}
