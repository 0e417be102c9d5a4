// The scanner works in place on the NUL-terminated work text. Every byte has
// a class, looked up in one table; a word or a string is found first and then
// copied once into the caller's buffer.
#include "source/scanner.h"

#include <array>
#include <bit>
#include <cstdarg>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(QUILLON_AVX2)
#include <immintrin.h>
#endif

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
    case 0:
      return BC_NUL;
    case '\n':
      return BC_LF;
    case ';':
      return BC_COMMENT;
    case '"':
      return BC_QUOTE;
    default:
      return word_class(byte);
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

// Block scanning of a padded text: sixteen bytes are classified at once, and
// the first byte of a run that ends is found from the bits of the block.
// Every block starts at or before the terminator, so it lies inside the text
// and its padding. The bit tests give the same classes as the tables above.
#if defined(__SSE2__)
constexpr bool HAVE_BLOCKS = true;
constexpr size_t BLOCK = 16;

inline __m128i load_block(const char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline __m128i bytes_equal(__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); }

// Bit i set when byte i belongs inside a word (WORD_CLASS == BC_WORD).
inline uint32_t word_bits(__m128i v) {
  // Signed, the bytes 0..0x20 and the markers 200..255 are -56..32.
  const __m128i low =
      _mm_and_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(0x21)), _mm_cmpgt_epi8(v, _mm_set1_epi8(-57)));
  const __m128i punct =
      _mm_or_si128(_mm_or_si128(bytes_equal(v, '!'), bytes_equal(v, ',')), bytes_equal(v, ';'));
  return ~static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(low, punct))) & 0xFFFFu;
}

// Bit i set when byte i is a plain separator (START_CLASS == BC_SEP).
inline uint32_t separator_bits(__m128i v) {
  const __m128i control =
      _mm_and_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(0x21)), _mm_cmpgt_epi8(v, _mm_set1_epi8(0x01)));
  const __m128i plain = _mm_andnot_si128(bytes_equal(v, '\n'), control);
  const __m128i punct = _mm_or_si128(bytes_equal(v, '!'), bytes_equal(v, ','));
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(plain, punct)));
}

// Bit i set when byte i ends a string's contents (STRING_STOP).
inline uint32_t string_stop_bits(__m128i v) {
  const __m128i stop =
      _mm_or_si128(_mm_or_si128(bytes_equal(v, '\0'), bytes_equal(v, '\n')), bytes_equal(v, '"'));
  return static_cast<uint32_t>(_mm_movemask_epi8(stop));
}

inline uint32_t quote_bits(__m128i v) {
  return static_cast<uint32_t>(_mm_movemask_epi8(bytes_equal(v, '"')));
}

// Bit i set when byte i is a line feed or the terminator.
inline uint32_t line_stop_bits(__m128i v) {
  return static_cast<uint32_t>(
      _mm_movemask_epi8(_mm_or_si128(bytes_equal(v, '\0'), bytes_equal(v, '\n'))));
}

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
inline const char* line_end(const AsmState& s, const char* p) {
#if defined(__SSE2__)
  if (s.text_padded) return find_first<line_stop_bits>(p);
#endif
  return p + std::strcspn(p, "\n");
}

// Reports a token longer than a token buffer holds.
Status token_too_long(AsmState& s) {
  return diagnose(s, "Error in line %ld : Token too long!", static_cast<long>(s.line_number));
}

// The token of a line's end at p, a line feed or the terminator: the cursor
// moves past the line feed, or stays on the terminator.
inline Status end_of_line(AsmState& s, const char* p) {
  if (*p == '\0') {
    s.cursor = p;
    s.at_eof = 1;
    return TK_EOF;
  }
  s.cursor = p + 1;
  ++s.line_number;
  return TK_EOL;
}

// Passes over a comment up to and including its line feed.
Status read_comment(AsmState& s, const char* p) { return end_of_line(s, line_end(s, p)); }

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

#if defined(__SSE2__)
// read_word for a padded text: the word is measured and copied a block at a
// time. Bytes of the last block past the word may land in buf after its
// terminator.
Status read_word_blocks(AsmState& s, const char* p, char* buf) {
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
  s.cursor = p;
  if (length > static_cast<size_t>(TOKEN_SIZE) - 1) {
    buf[0] = '\0';
    Status status = token_too_long(s);
    apply_marker(s, byte_at(p));
    return status;
  }
  buf[length] = '\0';
  apply_marker(s, byte_at(p));
  return TK_WORD;
}
#endif

// Reads a string whose opening quote is at p. The byte after the opening
// quote is always contents, even a quote.
Status read_string(AsmState& s, const char* p, char* buf) {
  const char* start = ++p;
  if (*p != '\0' && *p != '\n') {
    ++p;
#if defined(__SSE2__)
    if (s.text_padded) {
      p = find_first<string_stop_bits>(p);
    } else {
      while (!STRING_STOP[byte_at(p)]) ++p;
    }
#else
    while (!STRING_STOP[byte_at(p)]) ++p;
#endif
  }
  if (*p == '\0') {
    s.cursor = p;
    return diagnose(s, "Unexpected file-end found!");
  }
  if (*p == '\n') {
    s.cursor = p;
    return diagnose(s, "Newline in constant in line %ld!", static_cast<long>(s.line_number));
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

#if defined(__SSE2__)
// next_token for a padded text. A run of separators, also an empty one, is
// passed over a block at a time, so the usual token, a word, is found
// without a jump through the table of classes.
Status next_token_blocks(AsmState& s, char* buf) {
  const char* p = s.cursor;
  for (;;) {
    p = skip_while<separator_bits>(p);
    const uint8_t byte = byte_at(p);
    const ByteClass kind = START_CLASS[byte];
    if (kind == BC_WORD) return read_word_blocks(s, p, buf);
    switch (kind) {
      case BC_LF:
      case BC_NUL:
        return end_of_line(s, p);
      case BC_RETURN:
      case BC_INCLUDE:
        apply_marker(s, byte);
        ++p;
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
  s.cursor = text;
  s.text_padded = false;
}

void set_cursor_padded(AsmState& s, const char* text) {
  s.cursor = text;
  s.text_padded = HAVE_BLOCKS;
}

const char* get_cursor(const AsmState& s) { return s.cursor; }

Status next_token(AsmState& s, char* buf) {
  if (s.at_eof) return TK_EOF;
#if defined(__SSE2__)
  if (s.text_padded) return next_token_blocks(s, buf);
#endif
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
// The words of a plain statement from the bits of the bytes before its end.
inline bool take_words(const char* p, uint64_t in_words, int end, PlainStatement& statement) {
  uint64_t starts = in_words & ~(in_words << 1);
  uint64_t ends = in_words & ~(in_words >> 1);
  int count = 0;
  for (; starts != 0; ++count) {
    if (count == PLAIN_WORDS) return false;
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

#if defined(QUILLON_AVX2)
// Byte classes of the look-ahead as two table lookups, one for each half
// of a byte, whose bits are ANDed: a bit survives only where both halves
// allow it. The bits and the bytes they stand for:
//   0: 0x02..0x09, 0x0B..0x0F      4: 0xC8..0xCF
//   1: " ", "!", ","               5: 0xD0..0xFF
//   2: NUL, 0x01, line feed        6: the double quote
//   3: ";"                         7: 0x10..0x1F
// Bits 0, 1 and 7 are the plain separators, 2 to 5 the bytes that end the
// look-ahead, and a byte with no bit belongs inside a word. A quote ends the
// look-ahead too: before the end of the line it could open a string.
constexpr uint8_t LOW_CLASS[16] = {0xA6, 0xA6, 0xE1, 0xA1, 0xA1, 0xA1, 0xA1, 0xA1,
                                   0xB1, 0xB1, 0xB4, 0xB9, 0xB3, 0xB1, 0xB1, 0xB1};
constexpr uint8_t HIGH_CLASS[16] = {0x05, 0x80, 0x42, 0x08, 0,    0,    0,    0,
                                    0,    0,    0,    0,    0x10, 0x20, 0x20, 0x20};
constexpr uint8_t CLASS_STOP = 0x7C;

// scan_plain_statement on 32 bytes at a time.
__attribute__((target("avx2"))) bool scan_plain_avx2(const char* p, PlainStatement& statement) {
  const __m256i low_table =
      _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(LOW_CLASS)));
  const __m256i high_table =
      _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(HIGH_CLASS)));
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i zero = _mm256_setzero_si256();
  uint64_t words = 0;
  int end = -1;
  for (int i = 0; i < 2; ++i) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * i));
    const __m256i low = _mm256_and_si256(v, nibble);
    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble);
    const __m256i cls = _mm256_and_si256(_mm256_shuffle_epi8(low_table, low),
                                         _mm256_shuffle_epi8(high_table, high));
    const auto in_word = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(cls, zero)));
    const auto stops = ~static_cast<uint32_t>(_mm256_movemask_epi8(
        _mm256_cmpeq_epi8(_mm256_and_si256(cls, _mm256_set1_epi8(CLASS_STOP)), zero)));
    words |= static_cast<uint64_t>(in_word) << (32 * i);
    if (stops != 0) {
      end = 32 * i + std::countr_zero(stops);
      break;
    }
  }
  if (end < 0) return false;
  const char last = p[end];
  if (last != ';' && last != '\n' && last != '\0') return false;
  return take_words(p, words & ((uint64_t{1} << end) - 1), end, statement);
}
#endif

bool scan_plain_statement(const AsmState& s, PlainStatement& statement) {
#if defined(QUILLON_AVX2)
  if (s.text_padded && !s.at_eof && s.wide_blocks) return scan_plain_avx2(s.cursor, statement);
#endif
#if defined(__SSE2__)
  if (!s.text_padded || s.at_eof) return false;
  const char* p = s.cursor;
  // Up to four blocks, to the first byte that is neither in a word nor a
  // plain separator; it must end the line.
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
  const char last = p[end];
  if (last != ';' && last != '\n' && last != '\0') return false;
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

Status end_plain_statement(AsmState& s, const char* stop) {
  return *stop == ';' ? read_comment(s, stop + 1) : end_of_line(s, stop);
}

void skip_line(AsmState& s) { s.cursor = line_end(s, s.cursor); }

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

Status diagnose(AsmState& s, const char* format, ...) {
  print_location_prefix(s);
  va_list args;
  va_start(args, format);
  s.console.vprint(format, args);
  va_end(args);
  return ST_FAIL;
}
