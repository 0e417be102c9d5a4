// The scanner works in place on the NUL-terminated work text. Every byte has
// a class, looked up in one table; a word or a string is found first and then
// copied once into the caller's buffer.
#include "source/scanner.h"

#include <array>
#include <cstring>

namespace {

// What a byte means where a token may begin.
enum ByteClass : uint8_t {
  BC_WORD,     // a word character
  BC_SEP,      // a plain separator
  BC_RETURN,   // 0x01, the return marker: a separator
  BC_INCLUDE,  // 200..255, an include marker: a separator
  BC_NUL,      // the end of the text
  BC_LF,       // the end of a line
  BC_COMMENT,  // ";"
  BC_QUOTE,    // the double quote that opens a string
};

// The class of a byte inside a word, where only word or separator matters.
constexpr ByteClass word_class(int byte) {
  if (byte == MARK_RETURN) return BC_RETURN;
  if (byte >= MARK_INCLUDE_BASE) return BC_INCLUDE;
  if (byte <= 0x20 || byte == '!' || byte == ',' || byte == ';') return BC_SEP;
  return BC_WORD;
}

// The class of a byte where a token may begin.
constexpr ByteClass start_class(int byte) {
  switch (byte) {
    case 0: return BC_NUL;
    case '\n': return BC_LF;
    case ';': return BC_COMMENT;
    case '"': return BC_QUOTE;
    default: return word_class(byte);
  }
}

template <ByteClass (*Classify)(int)>
constexpr std::array<ByteClass, 256> make_class_table() {
  std::array<ByteClass, 256> table{};
  for (int byte = 0; byte < 256; ++byte) table[byte] = Classify(byte);
  return table;
}

constexpr std::array<ByteClass, 256> START_CLASS = make_class_table<start_class>();
constexpr std::array<ByteClass, 256> WORD_CLASS = make_class_table<word_class>();

// Bytes that stop the scan of a string's contents: the closing quote, a line
// feed and the end of the text.
constexpr std::array<bool, 256> STRING_STOP = [] {
  std::array<bool, 256> table{};
  table[0] = table['\n'] = table['"'] = true;
  return table;
}();

static_assert(START_CLASS[0x01] == BC_RETURN && START_CLASS[0xC8] == BC_INCLUDE);
static_assert(START_CLASS[0xC7] == BC_WORD && START_CLASS[0x7F] == BC_WORD);
static_assert(WORD_CLASS['"'] == BC_WORD && WORD_CLASS[';'] == BC_SEP && WORD_CLASS[0] == BC_SEP);

inline uint8_t byte_at(const char* p) { return static_cast<uint8_t>(*p); }

// The marker rule: a marker byte starts line 1 of the text it introduces.
inline void apply_marker(AsmState& s, uint8_t byte) {
  if (byte == MARK_RETURN) {
    s.include_index = 0;
    s.line_number = 1;
  } else if (byte >= MARK_INCLUDE_BASE) {
    s.include_index = byte;
    s.line_number = 1;
  }
}

// The next line feed at or after p, or the terminating NUL.
inline const char* line_end(const char* p) { return p + std::strcspn(p, "\n"); }

// Reports a token longer than a token buffer holds.
Status token_too_long(AsmState& s) {
  print_location_prefix(s);
  s.console.print("Error in line %ld : Token too long!", static_cast<long>(s.line_number));
  return ST_FAIL;
}

// Passes over a comment up to and including its line feed.
Status read_comment(AsmState& s, const char* p) {
  p = line_end(p);
  if (*p == '\0') {
    s.cursor = p;
    s.at_eof = 1;
    return TK_EOF;
  }
  s.cursor = p + 1;
  ++s.line_number;
  return TK_EOL;
}

// Reads a word that begins at p into buf; the separator after it stays.
// The word is copied while it is scanned; one that outgrows the buffer is
// scanned on to its end but no longer stored.
Status read_word(AsmState& s, const char* p, char* buf) {
  int length = 0;
  while (WORD_CLASS[byte_at(p)] == BC_WORD) {
    if (length == TOKEN_SIZE - 1) {
      while (WORD_CLASS[byte_at(p)] == BC_WORD) ++p;
      s.cursor = p;
      buf[0] = '\0';
      Status status = token_too_long(s);
      apply_marker(s, byte_at(p));
      return status;
    }
    buf[length++] = *p++;
  }
  buf[length] = '\0';
  s.cursor = p;
  apply_marker(s, byte_at(p));
  return TK_WORD;
}

// Reads a string whose opening quote is at p. The byte after the opening
// quote is always contents, even a quote.
Status read_string(AsmState& s, const char* p, char* buf) {
  const char* start = ++p;
  if (*p != '\0' && *p != '\n') {
    ++p;
    while (!STRING_STOP[byte_at(p)]) ++p;
  }
  if (*p == '\0') {
    s.cursor = p;
    print_location_prefix(s);
    s.console.write("Unexpected file-end found!");
    return ST_FAIL;
  }
  if (*p == '\n') {
    s.cursor = p;
    print_location_prefix(s);
    s.console.print("Newline in constant in line %ld!", static_cast<long>(s.line_number));
    return ST_FAIL;
  }
  size_t length = static_cast<size_t>(p - start);
  s.cursor = p + 1;
  if (length >= static_cast<size_t>(TOKEN_SIZE)) {
    buf[0] = '\0';
    return token_too_long(s);
  }
  std::memcpy(buf, start, length);
  buf[length] = '\0';
  return TK_STRING;
}

}  // namespace

void set_cursor(AsmState& s, const char* text) { s.cursor = text; }

const char* get_cursor(const AsmState& s) { return s.cursor; }

Status next_token(AsmState& s, char* buf) {
  if (s.at_eof) return TK_EOF;
  const char* p = s.cursor;
  for (;;) {
    uint8_t byte = byte_at(p);
    switch (START_CLASS[byte]) {
      case BC_SEP:
        do ++p;
        while (START_CLASS[byte_at(p)] == BC_SEP);
        break;
      case BC_RETURN:
      case BC_INCLUDE:
        apply_marker(s, byte);
        ++p;
        break;
      case BC_NUL:
        s.cursor = p;
        s.at_eof = 1;
        return TK_EOF;
      case BC_LF:
        s.cursor = p + 1;
        ++s.line_number;
        return TK_EOL;
      case BC_COMMENT:
        return read_comment(s, p + 1);
      case BC_QUOTE:
        return read_string(s, p, buf);
      case BC_WORD:
        return read_word(s, p, buf);
    }
  }
}

void skip_line(AsmState& s) { s.cursor = line_end(s.cursor); }

bool is_separator(AsmState& s, uint8_t byte) {
  apply_marker(s, byte);
  return WORD_CLASS[byte] != BC_WORD;
}

void print_location_prefix(AsmState& s) {
  if (s.include_index == 0) {
    s.console.print("\n%s: ", s.source_path.c_str());
  } else {
    s.console.print("\n%d.Include-File: ", s.include_index - (MARK_INCLUDE_BASE - 1));
  }
}
