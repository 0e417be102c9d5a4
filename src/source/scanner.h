// The scanner over the in-memory work text: tokens, line counting, the
// marker bytes that switch between the main source and include files, and
// the location prefix of every diagnostic about the source.
#pragma once

#include <cstring>

#include "common/asm_state.h"
#include "common/text_buffer.h"

// Bytes that a padded text holds readable after its terminator: those of a
// text buffer.
inline constexpr size_t SCAN_PADDING = TEXT_PADDING;

// Places the cursor on the first byte of a NUL-terminated text.
void set_cursor(AsmState& s, const char* text);
// The same for a text followed by at least SCAN_PADDING readable bytes after
// its terminator; the scanner then reads it in blocks of bytes.
void set_cursor_padded(AsmState& s, const char* text);
// The current cursor position.
const char* get_cursor(const AsmState& s);
// Whether the byte at p is a marker that pass 1 spliced in (at an offset of
// s.scan.spliced_markers from s.scan.text_origin, or one of s.scan.pending_returns); no
// other byte is a marker.
bool is_spliced_marker(const AsmState& s, const char* p);
// Reads one token into buf (TOKEN_SIZE bytes). Returns TK_WORD, TK_STRING,
// TK_EOL, TK_EOF, or TK_FAIL after a diagnostic.
Token next_token(AsmState& s, char* buf);
// Moves the cursor to the next line feed (or the end of the text) and leaves
// it there.
void skip_line(AsmState& s);
// The words of a statement that fills the rest of its line.
inline constexpr int STATEMENT_WORDS = 4;
struct LineStatement {
  const char* at = nullptr;  // where the look-ahead stood
  int count = 0;
  // The words and the ";", line feed or terminator after them, as offsets
  // from `at`.
  uint8_t start[STATEMENT_WORDS] = {};
  uint8_t length[STATEMENT_WORDS] = {};
  uint8_t stop = 0;
  const char* word(int i) const { return at + start[i]; }
};
// Looks ahead of the cursor without moving it, in the next 64 bytes of a
// padded text only: true, with the statement's words, when one to
// STATEMENT_WORDS words and then the end of the line follow, with only
// separators between them, no marker byte and no quote on the way.
bool look_ahead_statement(const AsmState& s, LineStatement& statement);
// Reads a word of such a statement into buf and moves the cursor past it.
// The word lies in a padded text and is shorter than 64 characters, so it
// is copied in whole blocks; bytes past its terminator may change.
inline void take_statement_word(AsmState& s, const char* word, size_t length, char* buf) {
  static_assert(TOKEN_SIZE >= 64);
  std::memcpy(buf, word, 16);
  if (length >= 16) std::memcpy(buf + 16, word + 16, 48);
  buf[length] = '\0';
  s.scan.cursor = word + length;
}
inline void take_statement_word(AsmState& s, const LineStatement& statement, int i, char* buf) {
  take_statement_word(s, statement.word(i), statement.length[i], buf);
}
// Reads the end of such a statement's line, from the byte at `stop` after
// its last word (a comment is passed over): TK_EOL or TK_EOF.
Token end_statement_line(AsmState& s, const char* stop);
inline Token end_statement_line(AsmState& s, const LineStatement& statement) {
  return end_statement_line(s, statement.at + statement.stop);
}
// Where the scanner stands: enough to read the same tokens again.
struct ScanPosition {
  const char* cursor = nullptr;
  int32_t line_number = 1;
  int16_t include_index = 0;
  bool at_eof = false;
};
inline ScanPosition scan_position(const AsmState& s) {
  return {s.scan.cursor, s.scan.line_number, s.scan.include_index, s.scan.at_eof};
}
inline void return_to(AsmState& s, const ScanPosition& position) {
  s.scan.cursor = position.cursor;
  s.scan.line_number = position.line_number;
  s.scan.include_index = position.include_index;
  s.scan.at_eof = position.at_eof;
}
// Prints "\n<source>: " or "\n<n>.Include-File: " for the text under the cursor.
void print_location_prefix(AsmState& s);
// Prints a diagnostic about the text under the cursor: the location prefix,
// then the message formatted like printf (the line it names is one of its
// values). Returns ST_FAIL, for the callers that fail with it.
Status diagnose(AsmState& s, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The line that a statement's diagnostic names: once the statement's line
// end has been read (`token` is TK_EOL), the line before the cursor's.
inline int32_t statement_line(const AsmState& s, Token token) {
  return token == TK_EOL ? s.scan.line_number - 1 : s.scan.line_number;
}
