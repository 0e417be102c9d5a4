// The class of every byte of the work text, in one table. The scanner's
// token reads, its block scans, pass 1's skipping of lines and the listing's
// word breaks all read it; the masks of the block scans are computed from it
// at compile time.
#pragma once

#include <array>
#include <cstdint>

#include "common/asm_state.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// What a byte means where a token may begin.
enum ByteClass : uint8_t {
  BC_WORD,     // a word character
  BC_SEP,      // a separator between words
  BC_RETURN,   // 0x01, the return marker: a separator
  BC_INCLUDE,  // 200..255, an include marker: a separator
  BC_NUL,      // the end of the text
  BC_LF,       // the end of a line
  BC_COMMENT,  // ";", which starts a comment
  BC_QUOTE,    // the double quote that opens a string
};

// The class of a byte where a token may begin.
consteval ByteClass byte_class(int byte) {
  if (byte == 0) return BC_NUL;
  if (byte == '\n') return BC_LF;
  if (byte == ';') return BC_COMMENT;
  if (byte == '"') return BC_QUOTE;
  if (byte == MARK_RETURN) return BC_RETURN;
  if (byte >= MARK_INCLUDE_BASE) return BC_INCLUDE;
  if (byte <= 0x20 || byte == '!' || byte == ',') return BC_SEP;
  return BC_WORD;
}

inline constexpr std::array<ByteClass, 256> BYTE_CLASS = []() consteval {
  std::array<ByteClass, 256> table{};
  for (int byte = 0; byte < 256; ++byte) table[byte] = byte_class(byte);
  return table;
}();

static_assert(BYTE_CLASS[0x01] == BC_RETURN && BYTE_CLASS[0xC8] == BC_INCLUDE);
static_assert(BYTE_CLASS[0xC7] == BC_WORD && BYTE_CLASS[0x7F] == BC_WORD);

// True for a byte that continues a word once it has begun: inside a word a
// quote is an ordinary character, and every other class ends it.
constexpr bool continues_word(uint8_t byte) {
  return BYTE_CLASS[byte] == BC_WORD || BYTE_CLASS[byte] == BC_QUOTE;
}

// True for a byte after which the rest of the line holds no token: the
// terminator, a line feed, or the ";" of a comment.
constexpr bool ends_line(uint8_t byte) {
  return BYTE_CLASS[byte] == BC_NUL || BYTE_CLASS[byte] == BC_LF || BYTE_CLASS[byte] == BC_COMMENT;
}

// A set of bytes, one flag per byte value.
using ByteSet = std::array<bool, 256>;

// The bytes for which `member` holds.
template <class Member>
constexpr ByteSet byte_set(Member member) {
  ByteSet set{};
  for (int byte = 0; byte < 256; ++byte) set[byte] = member(static_cast<uint8_t>(byte));
  return set;
}

// The bytes of the given classes.
template <class... Classes>
constexpr ByteSet class_set(Classes... classes) {
  return byte_set([=](uint8_t byte) { return ((BYTE_CLASS[byte] == classes) || ...); });
}

// A byte set as a block of bytes is tested for it: the bytes of one range,
// taken as signed numbers, with a few single bytes toggled in or out.
struct RangeTest {
  static constexpr int MAX_TOGGLES = 4;
  int low = 0;
  int high = -1;  // inclusive; below `low` for an empty range
  int toggles = 0;
  int8_t toggle[MAX_TOGGLES] = {};
};

// The range test of a set with the fewest toggles.
constexpr RangeTest range_test(const ByteSet& set) {
  // Members counted in signed order: prefix[i] members below the signed
  // value i - 128.
  std::array<int, 257> prefix{};
  for (int i = 0; i < 256; ++i) prefix[i + 1] = prefix[i] + set[static_cast<uint8_t>(i - 128)];
  const int total = prefix[256];
  RangeTest best;
  int best_cost = total;
  for (int low = 0; low < 256; ++low) {
    for (int high = low; high < 256; ++high) {
      const int inside = prefix[high + 1] - prefix[low];
      const int cost = (high - low + 1 - inside) + (total - inside);
      if (cost < best_cost) {
        best_cost = cost;
        best.low = low - 128;
        best.high = high - 128;
      }
    }
  }
  for (int value = -128; value < 128; ++value) {
    const bool in_range = value >= best.low && value <= best.high;
    if (in_range == set[static_cast<uint8_t>(value)]) continue;
    if (best.toggles == RangeTest::MAX_TOGGLES) throw "too many toggles for a range test";
    best.toggle[best.toggles++] = static_cast<int8_t>(value);
  }
  return best;
}

#if defined(__SSE2__)
inline __m128i load_block(const char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Byte i of the result is 0xFF when byte i of v belongs to the set that T
// tests.
template <const RangeTest& T>
inline __m128i bytes_in(__m128i v) {
  __m128i in;
  if constexpr (T.low > T.high) {
    in = _mm_setzero_si128();
  } else if constexpr (T.low == T.high) {
    in = _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(T.low)));
  } else if constexpr (T.low == -128) {
    in = _mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(T.high + 1)));
  } else if constexpr (T.high == 127) {
    in = _mm_cmpgt_epi8(v, _mm_set1_epi8(static_cast<char>(T.low - 1)));
  } else {
    in = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(static_cast<char>(T.low - 1))),
                       _mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(T.high + 1))));
  }
  for (int i = 0; i < T.toggles; ++i) {
    in = _mm_xor_si128(in, _mm_cmpeq_epi8(v, _mm_set1_epi8(T.toggle[i])));
  }
  return in;
}

// Bit i set when byte i of the block belongs to the set that T tests.
template <const RangeTest& T>
inline uint32_t block_bits(__m128i v) {
  return static_cast<uint32_t>(_mm_movemask_epi8(bytes_in<T>(v)));
}
#endif
