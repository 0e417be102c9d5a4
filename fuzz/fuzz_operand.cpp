// Fuzzes the operand kinds: one token read as every kind in turn, each
// result checked against the range its kind promises.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "assemble/operands.h"
#include "fixture.h"

namespace {

struct Range {
  int32_t low;
  int32_t high;
};

// What a good operand of each kind may yield.
Range result_range(OperandKind kind) {
  switch (kind) {
    case OP_REGISTER: return {0, 31};
    case OP_RELATIVE: return {-8192, 8191};
    case OP_IMMEDIATE: return {-32768, 65535};
    case OP_CODE20: return {0, 0xFFFFF};
    case OP_UNSIGNED16: return {0, 65535};
    case OP_SHIFT: return {0, 31};
    case OP_TARGET: return {0, 0x3FFFFFF};
    case OP_BASE_OFFSET: return {0, 0};
    case OP_CODE10: return {0, 1023};
    case OP_CODE25: return {0, 0x1FFFFFF};
    case OP_ADDRESS: return {0, 0x7FFFFFFF};
    default: return {1, 0};
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text =
      fuzz::first_token(std::string_view(reinterpret_cast<const char*>(data), size));
  auto s = fuzz::make_state();
  const std::string before = text;

  for (int k = OP_REGISTER; k <= OP_ADDRESS; ++k) {
    const auto kind = static_cast<OperandKind>(k);
    s->operand_error = ST_FAIL;  // must be reset by the call itself
    const int32_t location = s->location;
    const int32_t value = parse_operand(*s, text.c_str(), kind);

    fuzz::expect(s->operand_error == 0 || s->operand_error == ST_FAIL,
                 "operand_error is neither 0 nor ST_FAIL");
    fuzz::expect(s->location == location, "an operand moved the location counter");
    fuzz::expect(text == before, "an operand changed its text");
    if (s->operand_error == ST_FAIL) continue;
    const Range range = result_range(kind);
    fuzz::expect(value >= range.low && value <= range.high, "a good operand is out of its range");
    if (kind == OP_BASE_OFFSET) {
      fuzz::expect(s->mem_offset >= -32768 && s->mem_offset <= 32767,
                   "a memory offset is out of range");
      fuzz::expect(s->mem_base >= 0 && s->mem_base <= 31, "a base register is out of range");
    }
  }
  return 0;
}
