/*
 * Tracks nested conditional blocks on a stack and makes the comparisons that choose their
 * branches. A block records whether its surroundings are assembled and whether one of its branches
 * was taken, so a later branch is settled from the top entry alone. Misplaced directives come back
 * as messages for the caller to print and leave the stack as it was. When else_if asks for a
 * value, decide must follow before the branch's statements are read.
 */
#include "gnu/conditionals.h"

namespace gnu {

void Conditionals::open(const CondPlace& at, bool value) {
  Block b;
  b.outer_active = active();
  b.active = b.outer_active && value;
  // In skipped surroundings taken stays false as well; it is outer_active that keeps this block's
  // later branches off.
  b.taken = b.active;
  b.if_at = at;
  blocks_.push_back(b);
}

std::vector<CondMessage> Conditionals::misplaced(const CondPlace& at, const char* stray,
                                                 const char* late) const {
  if (blocks_.empty()) return {{at, stray}};
  const Block& b = blocks_.back();
  if (!b.else_seen) return {};
  return {{at, late},
          {b.else_at, "here is the previous \".else\""},
          {b.if_at, "here is the previous \".if\""}};
}

std::vector<CondMessage> Conditionals::else_if(const CondPlace& at, bool& needs_value) {
  needs_value = false;
  std::vector<CondMessage> messages =
      misplaced(at, "\".elseif\" without matching \".if\"", "\".elseif\" after \".else\"");
  if (!messages.empty()) return messages;
  Block& b = blocks_.back();
  // The new branch starts switched off. Where needs_value stays false, decide must not be called:
  // it writes active and taken without looking at outer_active.
  b.active = false;
  needs_value = b.outer_active && !b.taken;
  return {};
}

void Conditionals::decide(bool value) {
  Block& b = blocks_.back();
  b.active = value;
  b.taken = value;
}

std::vector<CondMessage> Conditionals::otherwise(const CondPlace& at) {
  std::vector<CondMessage> messages =
      misplaced(at, "\".else\" without matching \".if\"", "duplicate \".else\"");
  if (!messages.empty()) return messages;
  Block& b = blocks_.back();
  b.else_seen = true;
  b.else_at = at;
  // This reads taken before the next line sets it; in the other order the .else of a false .if
  // would be skipped.
  b.active = b.outer_active && !b.taken;
  b.taken = true;
  return {};
}

std::vector<CondMessage> Conditionals::close(const CondPlace& at) {
  if (blocks_.empty()) return {{at, "\".endif\" without \".if\""}};
  blocks_.pop_back();
  return {};
}

std::optional<CondPlace> Conditionals::innermost_open() const {
  if (blocks_.empty()) return std::nullopt;
  return blocks_.back().if_at;
}

std::optional<CondTest> expression_test(std::string_view directive) {
  struct Row {
    std::string_view name;
    CondTest test;
  };
  static constexpr Row ROWS[] = {{".if", CondTest::NE},   {".ifne", CondTest::NE}, {".ifeq", CondTest::EQ},
                                 {".ifge", CondTest::GE}, {".ifgt", CondTest::GT}, {".ifle", CondTest::LE},
                                 {".iflt", CondTest::LT}};
  for (const Row& row : ROWS) {
    if (row.name == directive) return row.test;
  }
  return std::nullopt;
}

bool holds(CondTest test, int64_t value) {
  switch (test) {
    case CondTest::NE: return value != 0;
    case CondTest::EQ: return value == 0;
    case CondTest::GE: return value >= 0;
    case CondTest::GT: return value > 0;
    case CondTest::LE: return value <= 0;
    case CondTest::LT: return value < 0;
  }
  return false;
}

namespace {

// `.ifc` separates its strings by spaces and tabs only.
bool is_space_or_tab(char c) { return c == ' ' || c == '\t'; }

// One string of `.ifc` from `at`: a quoted string's contents, else the
// text up to a comma or a blank.
std::string read_compared(std::string_view text, size_t& at) {
  std::string out;
  if (at < text.size() && text[at] == '"') {
    // A backslash has no special meaning here: the string runs to the next quote or, when none
    // comes, to the end of the text.
    for (++at; at < text.size() && text[at] != '"'; ++at) out += text[at];
    if (at < text.size()) ++at;
    return out;
  }
  for (; at < text.size() && text[at] != ',' && !is_space_or_tab(text[at]); ++at) out += text[at];
  return out;
}

}  // namespace

bool compared_strings(std::string_view text, std::string& first, std::string& second) {
  size_t at = 0;
  while (at < text.size() && is_space_or_tab(text[at])) ++at;
  first = read_compared(text, at);
  while (at < text.size() && is_space_or_tab(text[at])) ++at;
  // For `"a b" , c` the strings are `a b` and `c`. For `a b` the byte after the blank is no comma,
  // so the form is refused.
  if (at >= text.size() || text[at] != ',') return false;
  ++at;
  while (at < text.size() && is_space_or_tab(text[at])) ++at;
  second = read_compared(text, at);
  return true;
}

}  // namespace gnu
