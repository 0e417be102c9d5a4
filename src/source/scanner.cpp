// The scanner works in place on the NUL-terminated work text. Every byte has
// a class, looked up in one table. A word is copied into the caller's buffer
// while it is scanned (a block at a time where the text is padded); a string
// is found first and then copied once.
#include "source/scanner.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdarg>
#include <cstring>

#include "source/byte_classes.h"

namespace {

// Bytes that stop the scan of a string's contents: the closing quote, a line
// feed and the end of the text.
constexpr ByteSet STRING_STOPS = class_set(BC_NUL, BC_LF, BC_QUOTE);

// The tests of the block scans, computed from the byte classes. WORD_END:
// the bytes that end a word, every class but a word character and the quote.
constexpr RangeTest WORD_END =
    range_test(byte_set([](uint8_t byte) { return !continues_word(byte); }));
constexpr RangeTest SEPARATOR = range_test(class_set(BC_SEP));
constexpr RangeTest STRING_STOP = range_test(STRING_STOPS);
constexpr RangeTest QUOTE = range_test(class_set(BC_QUOTE));
constexpr RangeTest LINE_STOP = range_test(class_set(BC_NUL, BC_LF));

inline uint8_t byte_at(const char* p) { return static_cast<uint8_t>(*p); }

// Block scanning of a padded text: sixteen bytes are classified at once, and
// the first byte of a run that ends is found from the bits of the block.
// Every block starts at or before the terminator, so it lies inside the text
// and its padding. The bit tests are the range tests above.
#if defined(__SSE2__)
constexpr bool HAVE_BLOCKS = true;
constexpr size_t BLOCK = 16;
// The look-ahead of a statement reads 64 bytes from a cursor at or before
// the terminator.
static_assert(SCAN_PADDING >= 64);

// Bit i set when byte i belongs inside a word.
inline uint32_t word_bits(__m128i v) { return ~block_bits<WORD_END>(v) & 0xFFFFu; }

inline uint32_t separator_bits(__m128i v) { return block_bits<SEPARATOR>(v); }
inline uint32_t string_stop_bits(__m128i v) { return block_bits<STRING_STOP>(v); }
inline uint32_t quote_bits(__m128i v) { return block_bits<QUOTE>(v); }
inline uint32_t line_stop_bits(__m128i v) { return block_bits<LINE_STOP>(v); }

// The first byte at or after p whose bit in Bits(block) is clear.
template <uint32_t (*Bits)(__m128i)>
inline const char* skip_while(const char* p) {
  for (;;) {
    const uint32_t bits = Bits(load_block(p));
    if (bits != 0xFFFFu) return p + std::countr_one(bits);
    p += BLOCK;
  }
}

// The first byte at or after p whose bit in Bits(block) is set.
template <uint32_t (*Bits)(__m128i)>
inline const char* find_first(const char* p) {
  for (;;) {
    const uint32_t bits = Bits(load_block(p));
    if (bits != 0) return p + std::countr_zero(bits);
    p += BLOCK;
  }
}
#else
constexpr bool HAVE_BLOCKS = false;
#endif

// The marker rule, for a marker that pass 1 spliced in: an include marker
// starts line 1 of its include file, a return marker goes back to the file
// and line of the include's directive, whose rest follows it.
inline void apply_marker(AsmState& s, uint8_t byte) {
  if (byte != MARK_RETURN) {
    s.scan.include_index = byte;
    s.scan.line_number = 1;
  } else if (s.scan.include_index >= MARK_INCLUDE_BASE) {
    const ScanState::IncludeOrigin& origin =
        s.scan.include_origins[s.scan.include_index - MARK_INCLUDE_BASE];
    s.scan.include_index = origin.file;
    s.scan.line_number = origin.line;
  }
}

// A byte of an include marker's value that pass 1 did not splice in: an
// ordinary byte of the source, which a word may hold.
inline bool ordinary_high_byte(const AsmState& s, const char* p) {
  return static_cast<uint8_t>(*p) >= MARK_INCLUDE_BASE && !is_spliced_marker(s, p);
}

// Whether the byte at p continues a word once it has begun.
inline bool in_word(const AsmState& s, const char* p) {
  return continues_word(static_cast<uint8_t>(*p)) || ordinary_high_byte(s, p);
}

// A marker byte where a token may begin: a spliced marker takes effect and
// is passed over, as is an ordinary 0x01, a separator; an ordinary byte of
// 200 or more begins a word. True when the byte has been passed over.
inline bool pass_marker(AsmState& s, const char*& p) {
  const uint8_t byte = static_cast<uint8_t>(*p);
  if (is_spliced_marker(s, p)) {
    apply_marker(s, byte);
  } else if (byte != MARK_RETURN) {
    return false;
  }
  ++p;
  return true;
}

// The next line feed at or after p, or the terminating NUL.
inline const char* line_end(const AsmState& s, const char* p) {
#if defined(__SSE2__)
  if (s.scan.text_padded) return find_first<line_stop_bits>(p);
#endif
  return p + std::strcspn(p, "\n");
}

// Reports a token longer than a token buffer holds.
Token token_too_long(AsmState& s) {
  diagnose(s, "Error in line %ld : Token too long!", static_cast<long>(s.scan.line_number));
  return TK_FAIL;
}

// The token of a line's end at p, a line feed or the terminator: the cursor
// moves past the line feed, or stays on the terminator.
inline Token end_of_line(AsmState& s, const char* p) {
  if (*p == '\0') {
    s.scan.cursor = p;
    s.scan.at_eof = true;
    return TK_EOF;
  }
  s.scan.cursor = p + 1;
  ++s.scan.line_number;
  return TK_EOL;
}

// Passes over a comment up to and including its line feed.
Token read_comment(AsmState& s, const char* p) { return end_of_line(s, line_end(s, p)); }

// Reads a word that begins at p into buf; the separator after it stays.
// The word is copied while it is scanned; one that outgrows the buffer is
// scanned on to its end but no longer stored.
// A marker that ends the word takes effect when the next token passes it.
Token read_word(AsmState& s, const char* p, char* buf) {
  int length = 0;
  while (in_word(s, p)) {
    if (length == TOKEN_SIZE - 1) {
      while (in_word(s, p)) ++p;
      s.scan.cursor = p;
      buf[0] = '\0';
      return token_too_long(s);
    }
    buf[length++] = *p++;
  }
  buf[length] = '\0';
  s.scan.cursor = p;
  return TK_WORD;
}

#if defined(__SSE2__)
// read_word for a padded text: the word is measured and copied a block at a
// time. Bytes of the last block past the word may land in buf after its
// terminator. A word that holds an ordinary byte of a marker's value, rare,
// is read byte by byte.
Token read_word_blocks(AsmState& s, const char* p, char* buf) {
  const char* const start = p;
  size_t length = 0;
  for (;;) {
    const __m128i block = load_block(p + length);
    const uint32_t bits = word_bits(block);
    if (length <= static_cast<size_t>(TOKEN_SIZE) - BLOCK) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(buf + length), block);
    }
    if (bits != 0xFFFFu) {
      length += static_cast<size_t>(std::countr_one(bits));
      break;
    }
    length += BLOCK;
  }
  p += length;
  if (ordinary_high_byte(s, p)) return read_word(s, start, buf);
  s.scan.cursor = p;
  if (length > static_cast<size_t>(TOKEN_SIZE) - 1) {
    buf[0] = '\0';
    return token_too_long(s);
  }
  buf[length] = '\0';
  return TK_WORD;
}
#endif

// Reads a string whose opening quote is at p. The byte after the opening
// quote is always contents, even a quote.
Token read_string(AsmState& s, const char* p, char* buf) {
  const char* start = ++p;
  if (*p != '\0' && *p != '\n') {
    ++p;
#if defined(__SSE2__)
    if (s.scan.text_padded) {
      p = find_first<string_stop_bits>(p);
    } else {
      while (!STRING_STOPS[byte_at(p)]) ++p;
    }
#else
    while (!STRING_STOPS[byte_at(p)]) ++p;
#endif
  }
  if (*p == '\0') {
    s.scan.cursor = p;
    diagnose(s, "Unexpected file-end found!");
    return TK_FAIL;
  }
  if (*p == '\n') {
    s.scan.cursor = p;
    diagnose(s, "Newline in constant in line %ld!", static_cast<long>(s.scan.line_number));
    return TK_FAIL;
  }
  size_t length = static_cast<size_t>(p - start);
  s.scan.cursor = p + 1;
  if (length >= static_cast<size_t>(TOKEN_SIZE)) {
    buf[0] = '\0';
    return token_too_long(s);
  }
  std::memcpy(buf, start, length);
  buf[length] = '\0';
  return TK_STRING;
}

#if defined(__SSE2__)
// next_token for a padded text. A run of separators, also an empty one, is
// passed over a block at a time, so the usual token, a word, is found
// without a jump through the table of classes.
Token next_token_blocks(AsmState& s, char* buf) {
  const char* p = s.scan.cursor;
  for (;;) {
    p = skip_while<separator_bits>(p);
    const uint8_t byte = byte_at(p);
    const ByteClass kind = BYTE_CLASS[byte];
    if (kind == BC_WORD) return read_word_blocks(s, p, buf);
    switch (kind) {
      case BC_LF:
      case BC_NUL:
        return end_of_line(s, p);
      case BC_RETURN:
      case BC_INCLUDE:
        if (!pass_marker(s, p)) return read_word_blocks(s, p, buf);
        break;
      case BC_COMMENT:
        return read_comment(s, p + 1);
      case BC_QUOTE:
        return read_string(s, p, buf);
      case BC_SEP:
      case BC_WORD:
        break;
    }
  }
}
#endif

}  // namespace

void set_cursor(AsmState& s, const char* text) {
  s.scan.cursor = text;
  s.scan.text_padded = false;
}

void set_cursor_padded(AsmState& s, const char* text) {
  s.scan.cursor = text;
  s.scan.text_padded = HAVE_BLOCKS;
}

const char* get_cursor(const AsmState& s) { return s.scan.cursor; }

bool is_spliced_marker(const AsmState& s, const char* p) {
  const uint64_t offset = reinterpret_cast<uintptr_t>(p) - s.scan.text_origin;
  if (std::binary_search(s.scan.spliced_markers.begin(), s.scan.spliced_markers.end(), offset))
    return true;
  if (s.scan.pending_returns.empty() || p >= s.scan.text_end) return false;
  const auto distance = static_cast<uint64_t>(s.scan.text_end - p);
  return std::binary_search(s.scan.pending_returns.begin(), s.scan.pending_returns.end(), distance);
}

Token next_token(AsmState& s, char* buf) {
  if (s.scan.at_eof) return TK_EOF;
#if defined(__SSE2__)
  if (s.scan.text_padded) return next_token_blocks(s, buf);
#endif
  const char* p = s.scan.cursor;
  for (;;) {
    uint8_t byte = byte_at(p);
    switch (BYTE_CLASS[byte]) {
      case BC_SEP:
        do ++p;
        while (BYTE_CLASS[byte_at(p)] == BC_SEP);
        break;
      case BC_RETURN:
      case BC_INCLUDE:
        if (!pass_marker(s, p)) return read_word(s, p, buf);
        break;
      case BC_NUL:
      case BC_LF:
        return end_of_line(s, p);
      case BC_COMMENT:
        return read_comment(s, p + 1);
      case BC_QUOTE:
        return read_string(s, p, buf);
      case BC_WORD:
        return read_word(s, p, buf);
    }
  }
}

#if defined(__SSE2__)
// The words of a statement alone on its line, from the bits of the bytes
// before its end.
inline bool take_words(const char* p, uint64_t in_words, int end, LineStatement& statement) {
  uint64_t starts = in_words & ~(in_words << 1);
  uint64_t ends = in_words & ~(in_words >> 1);
  int count = 0;
  for (; starts != 0; ++count) {
    if (count == STATEMENT_WORDS) return false;
    const int first = std::countr_zero(starts);
    statement.start[count] = static_cast<uint8_t>(first);
    statement.length[count] = static_cast<uint8_t>(std::countr_zero(ends) - first + 1);
    starts &= starts - 1;
    ends &= ends - 1;
  }
  if (count == 0) return false;
  statement.at = p;
  statement.count = count;
  statement.stop = static_cast<uint8_t>(end);
  return true;
}
#endif

bool look_ahead_statement(const AsmState& s, LineStatement& statement) {
#if defined(__SSE2__)
  if (!s.scan.text_padded || s.scan.at_eof) return false;
  const char* p = s.scan.cursor;
  // Up to four blocks, to the first byte that is neither in a word nor a
  // separator; it must end the line.
  uint64_t words = 0;
  uint64_t quotes = 0;
  int end = -1;
  for (int i = 0; i < 4; ++i) {
    const __m128i block = load_block(p + BLOCK * i);
    const uint32_t in_word = word_bits(block);
    const uint32_t others = ~(in_word | separator_bits(block)) & 0xFFFFu;
    words |= static_cast<uint64_t>(in_word) << (BLOCK * i);
    quotes |= static_cast<uint64_t>(quote_bits(block)) << (BLOCK * i);
    if (others != 0) {
      end = static_cast<int>(BLOCK) * i + std::countr_zero(others);
      break;
    }
  }
  if (end < 0) return false;
  if (!ends_line(byte_at(p + end))) return false;
  // A quote before it could open a string.
  const uint64_t before = (uint64_t{1} << end) - 1;
  if (quotes & before) return false;
  return take_words(p, words & before, end, statement);
#else
  (void)s;
  (void)statement;
  return false;
#endif
}

Token end_statement_line(AsmState& s, const char* stop) {
  return *stop == ';' ? read_comment(s, stop + 1) : end_of_line(s, stop);
}

void skip_line(AsmState& s) { s.scan.cursor = line_end(s, s.scan.cursor); }

void print_location_prefix(AsmState& s) {
  if (s.scan.include_index == 0) {
    s.console.print("\n%s: ", s.run.source_path.c_str());
  } else {
    s.console.print("\n%d.Include-File: ", s.scan.include_index - (MARK_INCLUDE_BASE - 1));
  }
}

Status diagnose(AsmState& s, const char* format, ...) {
  print_location_prefix(s);
  va_list args;
  va_start(args, format);
  s.console.vprint(format, args);
  va_end(args);
  return ST_FAIL;
}
