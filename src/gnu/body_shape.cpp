#include "gnu/body_shape.h"

#include <algorithm>

#include "gnu/expansion.h"

namespace gnu {
namespace {

bool names_body_taker(std::string_view name) {
  if (name.size() < 4 || name.size() > 6 || name[0] != '.') return false;
  for (const std::string_view d : {".macro", ".rept", ".irp", ".irpc"}) {
    if (same_ignoring_case(name, d)) return true;
  }
  return false;
}

// The bytes that may follow the first of a two-byte operator to make one.
bool pairs_second(char c) {
  return c == '<' || c == '>' || c == '=' || c == '&' || c == '|' || c == '!';
}
bool pairs_first(char c) {
  return c == '<' || c == '>' || c == '=' || c == '!' || c == '&' || c == '|';
}

// The bytes of a line that finding a block's closing line looks at: its
// labels and the name after them.
size_t directive_span(std::string_view line) {
  size_t begin = 0, end = 0;
  first_word_of_line(line, begin, end);
  return std::min(line.size(), end + 1);
}

// Whether a conditional directive may stand in the text: '.' and then
// "if", "else" or "endif" in any case.
bool names_conditional(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '.') continue;
    for (const std::string_view word : {"if", "else", "endif"}) {
      if (text.size() - i - 1 >= word.size() && same_ignoring_case(text.substr(i + 1, word.size()), word)) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace

bool takes_body(std::string_view name) { return names_body_taker(name); }

std::optional<BodyReference> reference_at(std::string_view body, size_t at,
                                          const std::vector<std::string>& names, bool counter) {
  if (body[at] != '\\' || at + 1 >= body.size()) return std::nullopt;
  if (body.compare(at + 1, 2, "()") == 0) return BodyReference{at + 3, BodyReference::JOIN};
  if (counter && body[at + 1] == '@') return BodyReference{at + 2, BodyReference::COUNTER};
  size_t end = at + 1;
  while (end < body.size() && is_name_char(body[end])) ++end;
  const std::string_view word = body.substr(at + 1, end - at - 1);
  const auto found = std::find(names.begin(), names.end(), word);
  if (word.empty() || found == names.end()) return std::nullopt;
  return BodyReference{end, static_cast<int32_t>(found - names.begin())};
}

bool fits_hole(std::string_view value) {
  for (const char c : value) {
    if (!is_name_char(c) && c != '+' && c != '-' && c != '~' && c != '(' && c != ')' && c != '*') {
      return false;
    }
  }
  return !names_body_taker(value);
}

std::shared_ptr<const BodyShape> shape_body(std::string_view body,
                                            const std::vector<std::string>& names, bool counter) {
  // A line marker would change the file and lines the statements name.
  if (body.starts_with('#') || body.find("\n#") != std::string_view::npos) return nullptr;
  auto shape = std::make_shared<BodyShape>();
  shape->body = body;
  // The places substitution changes, found as substitution finds them.
  for (size_t i = 0; i < body.size(); ++i) {
    const std::optional<BodyReference> ref = reference_at(body, i, names, counter);
    if (!ref) continue;
    if (ref->param == BodyReference::JOIN) return nullptr;
    shape->marks.push_back({static_cast<uint32_t>(i), static_cast<uint32_t>(ref->end - i), ref->param});
    i = ref->end - 1;
  }
  // The body read with each backslash of a mark as '_' (and a counter's
  // '@' too): a mark that is a whole name there is a name's worth of
  // tokens in the text substitution makes.
  std::string stand_in(body);
  for (const BodyShape::Mark& m : shape->marks) {
    stand_in[m.start] = '_';
    if (m.param == BodyShape::Mark::COUNTER) stand_in[m.start + 1] = '_';
  }
  const char* const base = stand_in.data();
  const auto offset = [&](const Token& t) -> size_t {
    return t.text.data() >= base && t.text.data() <= base + stand_in.size()
               ? static_cast<size_t>(t.text.data() - base)
               : SIZE_MAX;
  };
  Lexer lexer(stand_in, "");
  Statement raw;
  size_t mark = 0;
  while (lexer.next_statement(raw)) {
    if (raw.count == 0) continue;
    BodyShape::Statement st;
    st.first = static_cast<uint32_t>(shape->tokens.size());
    st.count = static_cast<uint32_t>(raw.count);
    st.line = raw.line;
    const std::string_view text = lexer.statement_text();
    st.start = static_cast<uint32_t>(text.data() - base);
    st.end = static_cast<uint32_t>(st.start + text.size());
    st.first_hole = static_cast<uint32_t>(shape->holes.size());
    st.first_mark = static_cast<uint32_t>(mark);
    // The statement's name, past its labels.
    size_t word = 0;
    while (word + 1 < raw.count && raw.tokens[word + 1].kind == TokenKind::OPERATOR &&
           raw.tokens[word + 1].text == ":" &&
           (raw.tokens[word].kind == TokenKind::NAME || raw.tokens[word].kind == TokenKind::NUMBER)) {
      word += 2;
    }
    bool opens = false;
    for (size_t k = 0; k < raw.count; ++k) {
      const Token& t = raw.tokens[k];
      if (t.kind == TokenKind::ERROR) return nullptr;
      if (t.kind == TokenKind::NAME && names_body_taker(t.text)) {
        // A repetition as the statement's own name, with no substitution
        // before it that could move the name: its body is kept as text.
        if (k != word || same_ignoring_case(t.text, ".macro") ||
            shape->holes.size() != st.first_hole) {
          return nullptr;
        }
        opens = true;
      }
      const size_t at = offset(t);
      const size_t end = at == SIZE_MAX ? SIZE_MAX : at + t.text.size();
      // Marks that stand before this token lie outside every token (in a
      // comment, say): their text is not a token's.
      if (at != SIZE_MAX && mark < shape->marks.size() && shape->marks[mark].start < at) {
        return nullptr;
      }
      bool counted = false;
      bool whole = false;
      int32_t param = 0;
      while (at != SIZE_MAX && mark < shape->marks.size() && shape->marks[mark].start < end) {
        const BodyShape::Mark& m = shape->marks[mark];
        if (m.param == BodyShape::Mark::COUNTER) {
          // The digits join the name they stand in, after its first byte.
          if (t.kind != TokenKind::NAME || m.start == at || m.start + m.size > end || whole) {
            return nullptr;
          }
          counted = true;
        } else {
          if (t.kind != TokenKind::NAME || m.start != at || m.start + m.size != end || counted) {
            return nullptr;
          }
          whole = true;
          param = m.param;
        }
        ++mark;
      }
      const uint32_t index = static_cast<uint32_t>(shape->tokens.size());
      if (whole) {
        // The tokens on either side stay as they are next to a value of
        // names, numbers and + - ~ ( ) *: one touching the name must be
        // an operator, a string before it.
        const Token* before = k > 0 ? &raw.tokens[k - 1] : nullptr;
        const Token* after = k + 1 < raw.count ? &raw.tokens[k + 1] : nullptr;
        if (before != nullptr && offset(*before) != SIZE_MAX &&
            offset(*before) + before->text.size() + (before->kind == TokenKind::STRING ? 1 : 0) == at &&
            before->kind != TokenKind::OPERATOR && before->kind != TokenKind::STRING) {
          return nullptr;
        }
        if (after != nullptr && offset(*after) != SIZE_MAX &&
            offset(*after) - (after->kind == TokenKind::STRING ? 1 : 0) == end &&
            after->kind != TokenKind::OPERATOR && after->kind != TokenKind::STRING &&
            after->kind != TokenKind::CHAR) {
          return nullptr;
        }
        // With nothing between, two operators around it could read as one.
        const bool joins = before != nullptr && after != nullptr &&
                           before->kind == TokenKind::OPERATOR && after->kind == TokenKind::OPERATOR &&
                           pairs_first(before->text.back()) && pairs_second(after->text.front());
        shape->holes.push_back({index, param, static_cast<uint32_t>(end - at), !joins});
      } else if (counted) {
        shape->holes.push_back({index, BodyShape::Mark::COUNTER, static_cast<uint32_t>(end - at), true});
      }
      Token kept = t;
      // The token's text views the body itself, not the stand-in.
      if (at != SIZE_MAX) kept.text = body.substr(at, t.text.size());
      shape->tokens.push_back(kept);
    }
    if (opens) {
      // The body up to its closing line, as reading the made text would
      // find it: no substitution in the bytes that finding looks at. Where
      // the repetition is not assembled its lines are passed over; they
      // hold nothing that reading them would act on or warn about.
      const std::string_view rest = lexer.rest();
      const BodyEnd end = find_body_end(rest, BodyKind::REPEAT);
      if (!end.found) return nullptr;
      const std::string_view taken = rest.substr(0, end.skip);
      if (taken.find_first_of("\"'/") != std::string_view::npos || names_conditional(taken)) {
        return nullptr;
      }
      const size_t from = static_cast<size_t>(rest.data() - base);
      for (size_t line = 0; line < taken.size();) {
        const size_t newline = std::min(taken.find('\n', line), taken.size());
        const size_t looked = from + line + directive_span(taken.substr(line, newline - line));
        for (size_t k = mark; k < shape->marks.size() && shape->marks[k].start < from + taken.size(); ++k) {
          if (shape->marks[k].start >= from + line && shape->marks[k].start < looked) return nullptr;
        }
        line = newline + 1;
      }
      while (mark < shape->marks.size() && shape->marks[mark].start < from + taken.size()) ++mark;
      st.opens = true;
      st.body_start = static_cast<uint32_t>(from);
      st.body_size = static_cast<uint32_t>(end.body);
      st.body_line = lexer.line();
      lexer.skip(end.skip);
    }
    st.holes = static_cast<uint32_t>(shape->holes.size()) - st.first_hole;
    st.marks = static_cast<uint32_t>(mark) - st.first_mark;
    const bool fixed = st.holes == 0 || shape->holes[st.first_hole].token > st.first + word;
    const std::string_view name = word < raw.count && raw.tokens[word].kind == TokenKind::NAME
                                      ? raw.tokens[word].text
                                      : std::string_view();
    const auto starts = [&](std::string_view with) {
      return name.size() >= with.size() && same_ignoring_case(name.substr(0, with.size()), with);
    };
    st.quiet = fixed && !starts(".if") && !starts(".else") && !starts(".endif");
    st.word = static_cast<uint32_t>(word);
    if (st.holes == 1 && word + 2 == raw.count && shape->holes[st.first_hole].token == st.first + word + 1 &&
        shape->holes[st.first_hole].param >= 0 && st.marks == 1 && offset(raw.tokens[word]) != SIZE_MAX) {
      // Blanks alone around the parameter, up to the statement's end.
      const size_t from = offset(raw.tokens[word]) + raw.tokens[word].text.size();
      const BodyShape::Mark& m = shape->marks[st.first_mark];
      bool blanks = true;
      for (size_t k = from; k < st.end; ++k) {
        const bool in_mark = k >= m.start && k < m.start + m.size;
        if (!in_mark && body[k] != ' ' && body[k] != '\t') blanks = false;
      }
      if (blanks) st.sole = shape->holes[st.first_hole].param;
    }
    shape->statements.push_back(st);
  }
  if (mark != shape->marks.size() || !lexer.warnings().empty()) return nullptr;
  shape->empty_ok.assign(names.size(), 1);
  for (const BodyShape::Hole& h : shape->holes) {
    if (h.param >= 0 && !h.empty_ok) shape->empty_ok[static_cast<size_t>(h.param)] = 0;
  }
  return shape;
}

}  // namespace gnu
