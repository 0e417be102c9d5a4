// The scanner over the in-memory work text: tokens, line counting, the
// marker bytes that switch between the main source and include files, and
// the location prefix of every diagnostic about the source.
#pragma once

#include "common/asm_state.h"

// Bytes that a padded text holds readable after its terminator.
inline constexpr size_t SCAN_PADDING = 64;

// Places the cursor on the first byte of a NUL-terminated text.
void set_cursor(AsmState& s, const char* text);
// The same for a text followed by at least SCAN_PADDING readable bytes after
// its terminator; the scanner then reads it in blocks of bytes.
void set_cursor_padded(AsmState& s, const char* text);
// The current cursor position.
const char* get_cursor(const AsmState& s);
// Reads one token into buf (TOKEN_SIZE bytes). Returns TK_WORD, TK_STRING,
// TK_EOL, TK_EOF, or ST_FAIL after a diagnostic.
Status next_token(AsmState& s, char* buf);
// Moves the cursor to the next line feed (or the end of the text) and leaves
// it there.
void skip_line(AsmState& s);
// True for a separator byte; a marker byte switches the location as it is tested.
bool is_separator(AsmState& s, uint8_t byte);
// Prints "\n<source>: " or "\n<n>.Include-File: " for the text under the cursor.
void print_location_prefix(AsmState& s);
