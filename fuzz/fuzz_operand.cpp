// Fuzzes the operand kinds: one token read as every kind in turn, in the
// default language and with --extended, each answer compared with the plain
// model.
#include <cstddef>
#include <cstdint>
#include <string>

#include "assemble/operands.h"
#include "fixture.h"
#include "support/model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::TokenInput input = fuzz::token_input(data, size);
  auto s = fuzz::make_state();
  fuzz::define_names(*s, input.names);
  s->symbols.div_zero_seen = input.sticky;
  const std::string text = input.text;

  for (int k = OP_REGISTER; k <= 2 * OP_FPU_REGISTER; ++k) {
    // Every kind in the default language, then in the extended one.
    const auto kind = static_cast<OperandKind>(k > OP_FPU_REGISTER ? k - OP_FPU_REGISTER : k);
    s->extended = k > OP_FPU_REGISTER;
    const model::Operand want = model::operand(*s, s->symbols.div_zero_seen, text, kind);
    const size_t mark = s->console.pending_size();
    const int32_t location = s->out.location;

    const OperandResult got = parse_operand(*s, text.c_str(), kind);
    const std::string printed = s->console.captured().substr(mark);

    fuzz::expect(got.ok() == want.ok, "success differs from the model");
    // Only a jump prints the message that names its operand itself.
    fuzz::expect(got.outcome != OperandOutcome::Reported || (kind == OP_TARGET && s->extended),
                 "an operand other than a jump reported its own failure");
    fuzz::expect(s->symbols.div_zero_seen == want.div_zero_seen,
                 "div_zero_seen differs from the model");
    fuzz::expect(printed == want.printed, "diagnostics differ from the model");
    fuzz::expect(s->out.location == location, "an operand moved the location counter");
    fuzz::expect(text == input.text, "an operand changed its text");
    if (!want.ok) continue;
    if (kind == OP_BASE_OFFSET) {
      fuzz::expect(got.value == want.mem_offset && got.base == want.mem_base,
                   "memory operand differs from the model");
    } else {
      fuzz::expect(got.value == want.value, "value differs from the model");
    }
  }
  return 0;
}
