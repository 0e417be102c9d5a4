// Fuzzes the expression evaluator with one token over a few symbols. An
// input that begins with "!" (a separator, never part of a token) runs with
// the sticky division-by-zero state already set.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fixture.h"
#include "symbols/expression.h"

namespace {

struct Outcome {
  int32_t value;
  Status error;
  bool sticky_after;
  std::string printed;
};

Outcome evaluate_once(const std::string& text, bool sticky) {
  auto s = fuzz::make_state();
  s->div_zero_seen = sticky;
  s->operand_error = ST_FAIL;  // must be reset by the evaluation itself
  const int16_t labels = s->labels.count;
  const int16_t constants = s->constants.count;
  const int32_t location = s->location;

  const int32_t value = evaluate_expression(*s, text.c_str());

  fuzz::expect(s->operand_error == 0 || s->operand_error == ST_FAIL,
               "operand_error is neither 0 nor ST_FAIL");
  fuzz::expect(s->operand_error == 0 || value == 0, "a failed evaluation returned a value");
  fuzz::expect(!sticky || s->div_zero_seen, "div_zero_seen was cleared");
  fuzz::expect(s->labels.count == labels && s->constants.count == constants,
               "an evaluation changed a symbol table");
  fuzz::expect(s->location == location, "an evaluation moved the location counter");
  return {value, s->operand_error, s->div_zero_seen, s->console.captured()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  bool sticky = false;
  if (!in.empty() && in[0] == '!') {
    sticky = true;
    in.remove_prefix(1);
  }
  const std::string text = fuzz::first_token(in);

  const Outcome first = evaluate_once(text, sticky);
  // A second evaluation on a fresh state must agree in every respect: no
  // scratch text or table index may leak from one evaluation into another.
  const Outcome second = evaluate_once(text, sticky);
  fuzz::expect(first.value == second.value && first.error == second.error &&
                   first.sticky_after == second.sticky_after && first.printed == second.printed,
               "two evaluations of the same text disagree");
  return 0;
}
