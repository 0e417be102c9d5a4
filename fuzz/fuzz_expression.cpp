// Fuzzes the expression evaluator with one token over a few symbols and
// compares every answer, diagnostics included, with the plain model.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fixture.h"
#include "support/model.h"
#include "symbols/expression.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::TokenInput input = fuzz::token_input(data, size);
  auto s = fuzz::make_state();
  fuzz::define_names(*s, input.names);
  const model::Evaluation expected = model::evaluate(*s, input.sticky, input.text);

  // Twice on the same state: nothing may carry over from one evaluation to
  // the next but the sticky flag, which the model follows.
  bool sticky = input.sticky;
  for (int round = 0; round < 2; ++round) {
    const model::Evaluation want =
        round == 0 ? expected : model::evaluate(*s, sticky, input.text);
    s->symbols.div_zero_seen = sticky;
    const size_t mark = s->console.pending_size();
    const int32_t labels = s->symbols.labels.count();
    const int32_t constants = s->symbols.constants.count();
    const int32_t location = s->out.location;

    const std::optional<int32_t> value = evaluate_expression(*s, input.text.c_str());
    const std::string printed = s->console.captured().substr(mark);

    fuzz::expect(value.has_value() == want.ok, "success differs from the model");
    fuzz::expect(!want.ok || *value == want.value, "value differs from the model");
    fuzz::expect(s->symbols.div_zero_seen == want.div_zero_seen,
                 "div_zero_seen differs from the model");
    fuzz::expect(printed == want.printed, "diagnostics differ from the model");
    fuzz::expect(s->symbols.labels.count() == labels && s->symbols.constants.count() == constants,
                 "an evaluation changed a symbol table");
    fuzz::expect(s->out.location == location, "an evaluation moved the location counter");
    sticky = s->symbols.div_zero_seen;
  }
  return 0;
}
