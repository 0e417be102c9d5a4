/*
 * Expands macros and repetitions and settles conditionals ahead of the assembler proper. A
 * statement's tokens enter step, which acts on them or hands them back as Step::ASSEMBLE. A macro
 * use binds its operands to parameters, then replays the body's shape with value tokens in the
 * holes or, where the values don't fit, builds the substituted text and has the host read it.
 * Inner statements overwrite operands_, joined_ and values_, so what must outlast them is copied
 * first, mostly into texts_. The stack reading_ holds the open expansions, on which .exitm, the
 * nesting limit and the closing of conditionals rely.
 */
#include "gnu/expansion.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

#include "gnu/registers.h"

namespace gnu {

// Labels are stepped over one at a time: in `a: b: .rept 3` the loop passes both and leaves begin
// at 6 and end at 11, around `.rept`. A word that starts with '.' is not taken for a label even
// with a colon after it. On a line with no word left, begin equals end.
void first_word_of_line(std::string_view line, size_t& begin, size_t& end) {
  size_t i = 0;
  while (true) {
    while (i < line.size() && is_blank(line[i])) ++i;
    end = i;
    while (end < line.size() && is_name_char(line[end])) ++end;
    if (end > i && end < line.size() && line[end] == ':' && line[i] != '.') {
      i = end + 1;  // a label
      continue;
    }
    begin = i;
    return;
  }
}

namespace {


// The bytes that are operators to the reader: a blank next to one is dropped.
bool is_operator_char(char c) {
  switch (c) {
    case '(': case ')': case ',': case '+': case '-': case '*': case '/': case '%': case '~':
    case '!': case '&': case '|': case '^': case '<': case '>': case '=': case ':': case '[':
    case ']':
      return true;
    default:
      return false;
  }
}

// The end of the quoted string that starts at `at` (after its closing
// quote, or the end of the text).
size_t string_end(std::string_view text, size_t at) {
  for (++at; at < text.size() && text[at] != '"'; ++at) {
    // An escaped byte is stepped over with its backslash, so `\"` does not close the string.
    if (text[at] == '\\' && at + 1 < text.size()) ++at;
  }
  // An unclosed string leaves `at` at the size of the text, and one past that is cut back to the
  // size.
  return std::min(text.size(), at + 1);
}

// The directive a line of a body opens with, lower case, after blanks and
// labels ("" for none).
std::string line_directive(std::string_view line) {
  size_t begin = 0, end = 0;
  first_word_of_line(line, begin, end);
  return end > begin && line[begin] == '.' ? lower(line.substr(begin, end - begin)) : "";
}

// Where the statement's first word stands past its labels (`n` for none).
size_t first_word(const Token* t, size_t n) {
  // A label is two tokens, a name or number and its colon, so the index moves by two. For `a: b:
  // nop` the result is 4; for `a:` alone it is 2, which equals n and tells the caller that no word
  // follows.
  size_t i = 0;
  while (i + 1 < n && t[i + 1].kind == TokenKind::OPERATOR && t[i + 1].text == ":" &&
         (t[i].kind == TokenKind::NAME || t[i].kind == TokenKind::NUMBER)) {
    i += 2;
  }
  return i;
}

// The word lowered into `buffer` when it starts with '.' and fits, which
// every directive name does; empty for another word.
std::string_view lowered_directive(std::string_view word, char (&buffer)[16]) {
  // The result views the caller's buffer and lasts only as long as it does. A word of 16 bytes or
  // more gives an empty view, which callers treat as no directive; the longest name compared
  // against it, `.ifnotdef`, has 9.
  if (word.empty() || word[0] != '.' || word.size() >= sizeof buffer) return {};
  for (size_t k = 0; k < word.size(); ++k) {
    buffer[k] = lower_byte(word[k]);
  }
  return std::string_view(buffer, word.size());
}

// The directives of macros and repetitions, and the message directives,
// which `control` takes (the conditionals apart).
bool is_expansion_directive(std::string_view name) {
  return name == ".macro" || name == ".endm" || name == ".exitm" || name == ".purgem" ||
         name == ".rept" || name == ".irp" || name == ".irpc" || name == ".endr" ||
         name == ".error" || name == ".warning" || name == ".print";
}

// GNU's pseudo-ops that a macro may not be named for.
bool is_pseudo_op(std::string_view name) {
  // The comparison is by exact bytes, so the name has to come in lower case, as define_macro
  // passes it.
  static constexpr std::string_view NAMES[] = {
      ".byte", ".half", ".hword", ".short", ".word", ".int", ".long", ".dword", ".quad", ".float",
      ".single", ".double", ".ascii", ".asciz", ".string", ".space", ".skip", ".fill", ".align",
      ".balign", ".org", ".text", ".data", ".bss", ".rdata", ".section", ".set", ".equ", ".equiv",
      ".incbin", ".include", ".globl", ".global", ".extern", ".type", ".size", ".ent", ".end",
      ".frame", ".mask", ".fmask", ".local", ".macro", ".endm", ".exitm", ".purgem", ".rept",
      ".irp", ".irpc", ".endr", ".if", ".ifdef", ".ifndef", ".ifnotdef", ".ifeq", ".ifne", ".ifge",
      ".ifgt", ".ifle", ".iflt", ".ifb", ".ifnb", ".ifc", ".ifnc", ".elseif", ".else", ".endif",
      ".error", ".warning", ".print"};
  return std::find(std::begin(NAMES), std::end(NAMES), name) != std::end(NAMES);
}

}  // namespace

// Scans line by line and counts only openers of the same kind, so a .rept inside a macro body does
// not matter to the search for .endm. For the lines .rept, .endr, .endr the count goes to 1, the
// first .endr brings it back to 0, and the second finds 0 and closes the body. An unclosed text
// gives a default result, whose `found` the callers test.
BodyEnd find_body_end(std::string_view text, BodyKind kind) {
  int nesting = 0;
  for (size_t at = 0; at < text.size();) {
    const size_t newline = text.find('\n', at);
    const size_t end = newline == std::string_view::npos ? text.size() : newline;
    const std::string word = line_directive(text.substr(at, end - at));
    const bool opens = kind == BodyKind::MACRO ? word == ".macro"
                                               : word == ".rept" || word == ".irp" || word == ".irpc";
    const bool closes = word == (kind == BodyKind::MACRO ? ".endm" : ".endr");
    if (opens) ++nesting;
    if (closes && nesting-- == 0) {
      // The body stops where the closing line starts, while the skip runs past that line's
      // newline, so reading resumes on the line after it.
      return {true, at, newline == std::string_view::npos ? text.size() : newline + 1};
    }
    at = newline == std::string_view::npos ? text.size() : newline + 1;
  }
  return {};
}

std::string scrub_operands(std::string_view raw) {
  std::string out;
  scrub_operands_into(raw, out);
  return out;
}

// Drops comments and reduces blanks to what separates words: `a + b , c d` becomes `a+b,c d`. A
// blank is only remembered when met and is written once another byte follows, so none is left at
// either end. A written blank stands for at least one dropped byte, which is why the raw size is
// room enough.
void scrub_operands_into(std::string_view raw, std::string& out) {
  // The scrubbed text is never longer than the raw one: written in place.
  out.resize(raw.size());
  char* const start = out.data();
  char* w = start;
  bool blank = false;
  for (size_t i = 0; i < raw.size();) {
    const char c = raw[i];
    // Strings are copied whole further down, so a '#' seen here is outside quotes and the rest is
    // a comment.
    if (c == '#') break;
    if (c == '/' && i + 1 < raw.size() && raw[i + 1] == '*') {
      const size_t close = raw.find("*/", i + 2);
      i = close == std::string_view::npos ? raw.size() : close + 2;
      blank = true;
      continue;
    }
    if (is_blank(c) || c == '\n') {
      blank = true;
      ++i;
      continue;
    }
    if (blank && w != start && !is_operator_char(w[-1]) && !is_operator_char(c)) *w++ = ' ';
    blank = false;
    if (c == '"') {
      const size_t end = string_end(raw, i);
      // The whole string goes over with its quotes, keeping the blanks, '#' and comment marks
      // inside it.
      std::memcpy(w, raw.data() + i, end - i);
      w += end - i;
      i = end;
      continue;
    }
    *w++ = c;
    ++i;
  }
  out.resize(static_cast<size_t>(w - start));
}

// Cuts one argument from scrubbed text and moves `at` past it and one separator. Blanks separate
// only outside parentheses, while a comma separates even inside them: `(b c),d e` gives `(b c)`,
// `d` and `e`. Two commas in a row give an empty piece between them, but a comma at the very end
// gives none, because the next call finds no text left.
bool next_piece(std::string_view text, size_t& at, Piece& out) {
  size_t i = at;
  if (i >= text.size()) return false;
  out.start = i;
  int depth = 0;
  while (i < text.size() && text[i] != ',' && !(text[i] == ' ' && depth == 0)) {
    if (text[i] == '"') {
      const bool whole = i == out.start;
      i = string_end(text, i);
      // A piece that opens with a quote ends at its closing quote. A string met later in a piece
      // is just passed over, so its commas and blanks don't split it.
      if (whole) break;
      continue;
    }
    if (text[i] == '(') ++depth;
    if (text[i] == ')' && depth > 0) --depth;
    ++i;
  }
  out.text = text.substr(out.start, i - out.start);
  if (i < text.size() && (text[i] == ',' || text[i] == ' ')) ++i;
  at = i;
  return true;
}

std::vector<Piece> split_pieces(std::string_view text) {
  std::vector<Piece> pieces;
  size_t at = 0;
  Piece p;
  while (next_piece(text, at, p)) pieces.push_back(p);
  return pieces;
}

std::string_view unquote(std::string_view piece) {
  // The size test keeps a lone quote from counting as both ends. Escapes inside the quotes are
  // left as written.
  if (piece.size() >= 2 && piece.front() == '"' && piece.back() == '"') {
    return piece.substr(1, piece.size() - 2);
  }
  return piece;
}

// Reads the name, then one parameter a piece, in the forms `p`, `p=4`, `p:req` and `p:vararg`.
// False means there is no usable name. A bad qualifier fills in the message but still returns
// true, so the caller has to look at the message after success too.
bool parse_macro_header(std::string_view text, MacroDefinition& out, std::string& message) {
  size_t end = 0;
  while (end < text.size() && text[end] != ' ' && text[end] != ',') ++end;
  const std::string_view name = text.substr(0, end);
  if (name.empty() || !is_name_start(name[0]) ||
      !std::all_of(name.begin(), name.end(), is_name_char)) {
    message = "Missing macro name";
    return false;
  }
  out.name = std::string(name);
  if (end < text.size()) ++end;
  for (const Piece& p : split_pieces(text.substr(end))) {
    if (p.text.empty()) continue;
    MacroParameter param;
    std::string_view written = p.text;
    // The '=' is found before the colon, so a colon in the default stays part of it:
    // `p:vararg=a:b` has the qualifier vararg and the default `a:b`.
    const size_t equals = written.find('=');
    if (equals != std::string_view::npos) {
      param.fallback = unquote(written.substr(equals + 1));
      written = written.substr(0, equals);
    }
    const size_t colon = written.find(':');
    param.name = std::string(written.substr(0, colon));
    if (colon != std::string_view::npos) {
      const std::string_view qualifier = written.substr(colon + 1);
      if (qualifier == "req") {
        param.required = true;
      } else if (qualifier == "vararg") {
        param.vararg = true;
      } else {
        message = "`" + std::string(qualifier) + "' is not a valid parameter qualifier for `" +
                  param.name + "' in macro `" + out.name + "'";
      }
    }
    out.parameters.push_back(std::move(param));
  }
  return true;
}

// Fills one value for each parameter, in the parameters' order. Positional arguments come first
// and keyword ones after them; parameters still empty at the end take their defaults. The values
// view `text` and the macro's own defaults, so both must stay unchanged until the values are
// copied. Messages may come with a true result, so the caller reports them either way.
bool bind_arguments(const MacroDefinition& m, std::string_view text,
                    std::vector<std::string_view>& values, std::vector<std::string>& messages) {
  // A parameter is given when its value is not empty.
  values.assign(m.parameters.size(), std::string_view());
  size_t position = 0;
  bool keywords = false;
  size_t at = 0;
  Piece p;
  while (next_piece(text, at, p)) {
    const size_t equals = p.text.find('=');
    const std::string_view key = p.text.substr(0, equals);
    // The part before '=' must be a whole name for a keyword; a piece such as `4=x` is taken as a
    // positional value.
    const bool keyword = equals != std::string_view::npos && !key.empty() && is_name_start(key[0]) &&
                         std::all_of(key.begin(), key.end(), is_name_char);
    if (keyword) {
      keywords = true;
      const auto found = std::find_if(m.parameters.begin(), m.parameters.end(),
                                      [&](const MacroParameter& q) { return q.name == key; });
      if (found == m.parameters.end()) {
        messages.push_back("Parameter named `" + std::string(key) + "' does not exist for macro `" +
                           m.name + "'");
        // An unknown keyword is reported but does not end the binding, and the use still expands
        // with the other values.
        continue;
      }
      values[static_cast<size_t>(found - m.parameters.begin())] = unquote(p.text.substr(equals + 1));
      continue;
    }
    if (keywords) {
      messages.push_back("can't mix positional and keyword arguments");
      return false;
    }
    if (position >= m.parameters.size()) {
      messages.push_back("too many positional arguments");
      return false;
    }
    if (m.parameters[position].vararg) {
      // The rest of the operand text is taken from this piece's start, with its commas and quotes,
      // since the pieces after it belong to the same value.
      values[position] = text.substr(p.start);
      ++position;
      break;
    }
    values[position] = unquote(p.text);
    ++position;
  }
  for (size_t i = 0; i < m.parameters.size(); ++i) {
    // An argument written as empty, such as `""`, counts as missing here, so it also takes the
    // default or fails a required parameter.
    if (!values[i].empty()) continue;
    if (m.parameters[i].required) {
      messages.push_back("Missing value for required parameter `" + m.parameters[i].name +
                         "' of macro `" + m.name + "'");
      return false;
    }
    values[i] = m.parameters[i].fallback;
  }
  return true;
}

// Cuts the body into literal stretches and references, given by offsets and parameter indexes
// rather than pointers, so one split serves use after use. For `add \r\()x` with parameter r the
// parts are `add `, parameter 0 and `x`: the `\()` ends a stretch and adds nothing of its own.
std::vector<BodyPart> split_body(std::string_view body, const std::vector<std::string>& names,
                                 bool counter) {
  std::vector<BodyPart> parts;
  size_t from = 0;  // where the text part being gathered starts
  const auto cut = [&](size_t end, size_t next, int32_t param) {
    if (end > from) parts.push_back({static_cast<uint32_t>(from), static_cast<uint32_t>(end - from), BodyPart::TEXT});
    if (param != BodyPart::TEXT) parts.push_back({0, 0, param});
    from = next;
  };
  for (size_t i = 0; i < body.size(); ++i) {
    const std::optional<BodyReference> ref = reference_at(body, i, names, counter);
    if (!ref) continue;
    cut(i, ref->end, ref->param == BodyReference::JOIN      ? BodyPart::TEXT
                     : ref->param == BodyReference::COUNTER ? BodyPart::COUNTER
                                                            : ref->param);
    // The loop adds one, so this resumes exactly at the reference's end, and the bytes of a name
    // just matched aren't looked at again.
    i = ref->end - 1;
  }
  cut(body.size(), body.size(), BodyPart::TEXT);
  return parts;
}

// Must agree with join_parts byte for byte, because its result is the size of the buffer that
// join_parts fills without checking.
size_t joined_size(const std::vector<BodyPart>& parts, const std::string_view* values,
                   std::string_view counter) {
  size_t bytes = 0;
  for (const BodyPart& part : parts) {
    bytes += part.param == BodyPart::TEXT      ? part.size
             : part.param == BodyPart::COUNTER ? counter.size()
                                               : values[part.param].size();
  }
  return bytes;
}

void join_parts(std::string_view body, const std::vector<BodyPart>& parts,
                const std::string_view* values, std::string_view counter, char* out) {
  for (const BodyPart& part : parts) {
    const std::string_view piece = part.param == BodyPart::TEXT      ? body.substr(part.start, part.size)
                                   : part.param == BodyPart::COUNTER ? counter
                                                                     : values[part.param];
    // An empty value may be a view with a null pointer, which must not reach memcpy even for zero
    // bytes.
    if (!piece.empty()) std::memcpy(out, piece.data(), piece.size());
    out += piece.size();
  }
}

// With a null counter split_body makes no counter part, so `\@` stays in the text as written.
std::string substitute(std::string_view body, const std::vector<std::string>& names,
                       const std::vector<std::string>& values, const uint64_t* counter) {
  const std::vector<BodyPart> parts = split_body(body, names, counter != nullptr);
  const std::vector<std::string_view> views(values.begin(), values.end());
  const std::string digits = counter != nullptr ? std::to_string(*counter) : "";
  std::string out(joined_size(parts, views.data(), digits), '\0');
  join_parts(body, parts, views.data(), digits, out.data());
  return out;
}

size_t NoCaseHash::operator()(std::string_view text) const {
  uint64_t h = 14695981039346656037ull;
  for (const char c : text) {
    // Bytes are lowered before hashing because NoCaseEqual ignores case: `NOP` and `nop` compare
    // equal and so must land in the same bucket.
    h = (h ^ static_cast<uint8_t>(lower_byte(c))) * 1099511628211ull;
  }
  return static_cast<size_t>(h);
}

bool NoCaseEqual::operator()(std::string_view a, std::string_view b) const { return same_ignoring_case(a, b); }

// Hands out uninitialised bytes from the newest block. Growing the vector moves the owning
// pointers and not the blocks, so views into earlier text stay valid. What is left of a block is
// given up when a request doesn't fit it. A request for 0 bytes takes no new block, so callers
// with empty text skip the copy.
char* TextStore::allot(size_t bytes) {
  if (bytes > left_) {
    // A text larger than a block has a block of its own.
    const size_t size = std::max(bytes, BLOCK);
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
    free_ = blocks_.back().get();
    left_ = size;
  }
  char* const out = free_;
  free_ += bytes;
  left_ -= bytes;
  return out;
}

// ---- the statements of the expansions --------------------------------------

Step Expansion::control(const Token* t, size_t n, const Place& at, Lexer& lexer, int depth) {
  // With no macros defined, a statement assembled whose name is no
  // directive passes at once.
  if (macros_.empty() && !halted_ && conditionals_.active()) {
    const size_t i = first_word(t, n);
    if (i >= n || t[i].kind != TokenKind::NAME || t[i].text[0] != '.') return Step::ASSEMBLE;
  }
  return step(t, n, at, Reader{&lexer, nullptr}, depth);
}

// Decides a statement in a fixed order. Conditionals come first, since they must be followed even
// in a skipped branch; after them a skipped statement is dropped; then a macro or an expansion
// directive is carried out. A directive of the expansions wins over a macro of the same name.
// TAKEN means the statement is dealt with, ASSEMBLE leaves it to the caller, and STOP ends the
// text being read.
Step Expansion::step(const Token* t, size_t n, const Place& at, const Reader& reader, int depth) {
  if (halted_) return Step::STOP;
  const size_t i = first_word(t, n);
  if (i >= n || t[i].kind != TokenKind::NAME) {
    // Labels alone, or a statement without a name, are none of the expansions' business and go to
    // the assembler unless skipped.
    return conditionals_.active() ? Step::ASSEMBLE : Step::TAKEN;
  }
  const Token& word = t[i];
  // Every name the expansions take but a macro's starts with '.'.
  char buffer[16];
  const std::string_view name = lowered_directive(word.text, buffer);
  const Token* ops = t + i + 1;
  const size_t count = n - i - 1;
  if (!name.empty() && conditional(name, ops, count, at, reader, word)) {
    if (!conditionals_.active() && reader.lexer != nullptr) pass_over_skipped(*reader.lexer);
    return Step::TAKEN;
  }
  if (!conditionals_.active()) return Step::TAKEN;
  const MacroDefinition* const macro = find_macro(word.text, reader);
  const bool directive = !name.empty() && is_expansion_directive(name);
  if (!directive && macro == nullptr) return Step::ASSEMBLE;
  // Labels ahead of the word are assembled on their own first, so in `here: m 1` the symbol `here`
  // stands before whatever the use of m produces.
  if (i > 0) host_.assemble_statement(at, t, i, depth);
  if (!directive) {
    use_macro(*macro, at, operands(reader, word), depth);
  } else if (name == ".macro" && reader.lexer == nullptr) {
    // Never met: a shaped body holds none, and no value that fits a hole
    // names one.
  } else if (name == ".macro") {
    define_macro(at, operands(reader, word), *reader.lexer);
  } else if (name == ".endm") {
    warning(at, ".endm encountered without preceding .macro");
  } else if (name == ".endr") {
    warning(at, ".endr encountered without preceding .rept, .irp, or .irpc");
  } else if (name == ".exitm") {
    // It leaves the innermost expansion, a repetition's whole text included.
    const size_t k = reading_.size();
    if (k == 0) {
      warning(at, "ignoring macro exit outside a macro definition.");
    } else {
      // The index marks which expansion to leave. The read or read_shape that owns this entry
      // recognises it, clears it and reports that it was left.
      exit_to_ = k - 1;
      return Step::STOP;
    }
  } else if (name == ".purgem") {
    const std::string_view purged = operands(reader, word);
    // Raised before the erase so that shaped statements forget the definition they remembered,
    // which is about to be destroyed.
    ++macro_generation_;
    if (macros_.erase(lower(purged)) == 0) {
      warning(at, "Attempt to purge non-existing macro `" + std::string(purged) + "'");
    }
  } else if (name == ".rept" || name == ".irp" || name == ".irpc") {
    // The operand text is kept apart: the repetitions' statements reuse `operands_`.
    const std::string text(operands(reader, word));
    TakenBody taken;
    if (reader.lexer != nullptr) {
      taken.found = take_body(*reader.lexer, BodyKind::REPEAT, taken.body, taken.first_line);
      // Taken after the body was read, so for a text that ended too early this is the line where
      // it ended; repeat reports the missing .endr there.
      taken.end_line = reader.lexer->line();
    } else {
      // A shaped body's repetition: its body's text made as the use's text
      // would hold it, kept apart from the text the statements reuse.
      const BodyShape::Statement& s = *reader.use->statement;
      join_range(*reader.use, s.body_start, s.body_start + s.body_size, joined_);
      char* const kept = texts_.allot(joined_.size());
      if (!joined_.empty()) std::memcpy(kept, joined_.data(), joined_.size());
      taken = {std::string_view(kept, joined_.size()), s.body_line + reader.use->first_line - 1, true, 0};
    }
    repeat(name, ops, count, at, text, taken, depth);
  } else {
    message_directive(name, ops, count, at);
  }
  return stopping() ? Step::STOP : Step::TAKEN;
}

// Marks the statements that read_shape may assemble without going through step. Conditionals are
// already ruled out by `quiet`. Macros can't be ruled out here, since they come and go later, so
// read_shape still looks the name up.
void Expansion::mark_plain(const BodyShape& shape) {
  for (const BodyShape::Statement& s : shape.statements) {
    if (!s.quiet || s.word >= s.count) continue;
    const Token& word = shape.tokens[s.first + s.word];
    if (word.kind != TokenKind::NAME) continue;
    char buffer[16];
    const std::string_view name = lowered_directive(word.text, buffer);
    // An empty name means either no leading '.' or a word too long for the buffer. The second kind
    // stays unmarked and takes the ordinary way through step.
    s.plain = name.empty() ? word.text.empty() || word.text[0] != '.' : !is_expansion_directive(name);
  }
}

const MacroDefinition* Expansion::find_macro(std::string_view name, const Reader& reader) {
  if (macros_.empty()) return nullptr;
  // A shaped statement's own name is looked up once while the macros stay
  // as they are.
  const BodyShape::Statement* const s = reader.use != nullptr ? reader.use->statement : nullptr;
  // The remembered answer, which may be null for no macro, holds while the generation is
  // unchanged. define_macro and .purgem raise it, so neither an old pointer nor an old null is
  // used. A statement that isn't quiet may get its name from a value and is looked up anew.
  if (s != nullptr && s->quiet && s->looked_up == macro_generation_) {
    return static_cast<const MacroDefinition*>(s->macro);
  }
  const auto found = macros_.find(name);
  const MacroDefinition* const macro = found == macros_.end() ? nullptr : &found->second;
  if (s != nullptr && s->quiet) {
    s->looked_up = macro_generation_;
    s->macro = macro;
  }
  return macro;
}

// Returns the scrubbed text after the statement's name. The result views operands_ and is
// overwritten by the next call, so a caller that runs other statements first must copy it, as the
// repetitions do.
std::string_view Expansion::operands(const Reader& reader, const Token& word) {
  if (reader.lexer == nullptr) {
    // The statement's text made from the body from the end of the name on;
    // a name that a value gave ends where the made text, read again, says.
    const ShapedUse& use = *reader.use;
    const BodyShape::Statement& s = *use.statement;
    const char* const body = use.shape->body.data();
    const char* const end = word.text.data() + word.text.size();
    // Tells a name that views the body from one that came out of a value by where its bytes lie.
    // For the first kind the operand text starts at a known offset in the body.
    if (word.text.data() >= body && end <= body + s.end) {
      join_range(use, static_cast<size_t>(end - body), s.end, joined_);
    } else {
      join_range(use, s.start, s.end, joined_);
      Lexer lexer(joined_, "");
      Statement raw;
      lexer.next_statement(raw);
      // The filled tokens match those of the rebuilt text one for one, so the word's index among
      // them finds it again here. Everything up to its end is then cut off.
      const Token& again = raw.tokens[&word - use.tokens];
      joined_.erase(0, static_cast<size_t>(again.text.data() + again.text.size() - joined_.data()));
    }
    scrub_operands_into(joined_, operands_);
    return operands_;
  }
  const Lexer& lexer = *reader.lexer;
  // The operand text as written, from the end of the name on.
  const std::string_view statement = lexer.statement_text();
  const size_t after = static_cast<size_t>(word.text.data() + word.text.size() - statement.data());
  scrub_operands_into(after <= statement.size() ? statement.substr(after) : "", operands_);
  return operands_;
}

// The .if family, .elseif, .else and .endif; false for another name.
bool Expansion::conditional(std::string_view name, const Token* t, size_t n, const Place& at,
                            const Reader& reader, const Token& word) {
  const auto report = [&](const std::vector<CondMessage>& messages) {
    for (const CondMessage& m : messages) error(m.at, m.text);
  };
  if (name == ".else") {
    report(conditionals_.otherwise(at));
    return true;
  }
  if (name == ".endif") {
    report(conditionals_.close(at));
    return true;
  }
  if (name == ".elseif") {
    bool needed = false;
    report(conditionals_.else_if(at, needed));
    int64_t value = 0;
    // A failed evaluation decides false, which leaves the block untaken, so a later .elseif or
    // .else can still be assembled.
    if (needed) conditionals_.decide(evaluate_condition(t, n, at, ".elseif", value) && value != 0);
    return true;
  }
  if (name.substr(0, 3) != ".if") return false;
  const auto test = expression_test(name);
  const bool defined_test = name == ".ifdef" || name == ".ifndef" || name == ".ifnotdef";
  const bool blank_test = name == ".ifb" || name == ".ifnb";
  const bool string_test = name == ".ifc" || name == ".ifnc";
  if (!test && !defined_test && !blank_test && !string_test) return false;
  if (!conditionals_.active()) {
    // In a skipped region the operands are not evaluated, but the block is still opened so that
    // its .endif closes it and not the block around it.
    conditionals_.open(at, false);
    return true;
  }
  bool value = false;
  if (test) {
    int64_t v = 0;
    value = evaluate_condition(t, n, at, ".if", v) && holds(*test, v);
  } else if (defined_test) {
    if (n == 0 || t[0].kind != TokenKind::NAME) {
      error(at, "invalid identifier for \"" + std::string(name) + "\"");
      return true;
    }
    // Text after the name is junk, but the block opens.
    if (n > 1) error(at, junk_message(t[1]));
    // Comparing with the directive's sense turns the test round for the negative forms: an
    // undefined symbol under .ifndef gives false == false, which is true.
    value = host_.symbol_defined(t[0].text) == (name == ".ifdef");
  } else if (blank_test) {
    // A shaped statement of the directive and one parameter alone tests
    // the parameter's value, which is its operand text.
    const BodyShape::Statement* const s = reader.use != nullptr ? reader.use->statement : nullptr;
    const bool empty = s != nullptr && s->sole >= 0 ? reader.use->values[s->sole].text.empty()
                                                     : operands(reader, word).empty();
    value = empty == (name == ".ifb");
  } else {
    std::string first, second;
    if (!compared_strings(operands(reader, word), first, second)) {
      // The block still opens below, with a false value, so its .endif finds a match.
      error(at, "bad format for ifc or ifnc");
    } else {
      value = (first == second) == (name == ".ifc");
    }
  }
  conditionals_.open(at, value);
  return true;
}

// The statements of a branch not taken are read only to find the
// conditionals among them. A line with no conditional directive in it and
// nothing that could carry the reading past its end (a string, a character,
// a comment, a separator, a backslash) makes no message and changes
// nothing: such lines, from the start of the next line on, are passed over
// unread, up to the first line that is not one.
void Expansion::pass_over_skipped(Lexer& lexer) {
  // The byte before the rest is looked at next; it exists because the conditional just read comes
  // before it in the same text.
  const std::string_view rest = lexer.rest();
  // Only from the start of a line (the statement before ended with it).
  if (rest.empty() || rest.data()[-1] != '\n') return;
  const auto starts = [&](size_t from, std::string_view with) {
    return rest.size() - from >= with.size() && NoCaseEqual()(rest.substr(from, with.size()), with);
  };
  size_t line = 0;  // the start of the line looked at
  // `line` moves only when a newline is passed, so the line that stops the scan is left whole for
  // the lexer. For `nop` and then `.endif` the scan stops at byte 4 and exactly 4 bytes are
  // skipped. A match such as `.iffy` merely ends the skip early; the lexer then reads that line as
  // usual.
  for (size_t i = 0; i < rest.size(); ++i) {
    const char c = rest[i];
    if (c == '\n') {
      line = i + 1;
    } else if (c == '"' || c == '\'' || c == ';' || c == '#' || c == '/' || c == '\\') {
      break;
    } else if (c == '.' && (starts(i + 1, "if") || starts(i + 1, "else") || starts(i + 1, "endif"))) {
      break;
    }
  }
  lexer.skip(line);
}

// The constant value of a conditional's expression; false after its message,
// which names the directive as GNU does (".if" for every form of it).
bool Expansion::evaluate_condition(const Token* t, size_t n, const Place& at,
                                   const char* directive, int64_t& value) {
  // A number, or two compared for equality (a parameter's value against a
  // constant, most often), is decided here: no message can come of it,
  // and a true comparison is -1.
  const auto plain = [](const Token& k) { return k.kind == TokenKind::NUMBER && !k.big && !k.absent; };
  if (n == 1 && plain(t[0])) {
    value = static_cast<int64_t>(t[0].number);
    return true;
  }
  if (n == 3 && plain(t[0]) && plain(t[2]) && t[1].kind == TokenKind::OPERATOR &&
      (t[1].text == "==" || t[1].text == "!=" || t[1].text == "<>")) {
    // The operator's sense is compared with the outcome: `4 != 5` gives false == false and so -1,
    // `4 != 4` gives true == false and so 0.
    value = (t[0].number == t[2].number) == (t[1].text == "==") ? -1 : 0;
    return true;
  }
  const ExprResult r = host_.evaluate_here(t, n);
  for (const ExprMessage& w : r.warnings) warning(at, w.text);
  if (!r.ok) {
    error(at, r.error.text);
    if (const auto junk = message_after_error(r, t, n)) error(at, *junk);
    return false;
  }
  // No expression at all is no constant either; what follows is junk.
  const bool constant = r.value.known && r.value.section == SECTION_ABSOLUTE && r.value.reloc == Reloc::NONE &&
                        !r.value.absent;
  if (!constant) error(at, std::string("non-constant expression in \"") + directive + "\" statement");
  // Junk after a constant is reported but does not make the evaluation fail; the value still
  // decides the branch.
  if (r.next < n) error(at, junk_message(t[r.next]));
  value = r.value.number;
  return constant;
}

// The body that follows the opening statement, up to its closing line;
// false after the message for a text that ends first (all of it read).
bool Expansion::take_body(Lexer& lexer, BodyKind kind, std::string_view& body,
                          uint32_t& first_line) {
  const std::string_view rest = lexer.rest();
  const BodyEnd end = find_body_end(rest, kind);
  // Read before the skip below, which moves the lexer's line past the body.
  first_line = lexer.line();
  body = rest.substr(0, end.body);
  // Without a closing line the rest of the text is consumed, so the lines of an unfinished body
  // are not assembled as ordinary statements.
  lexer.skip(end.found ? end.skip : rest.size());
  return end.found;
}

void Expansion::define_macro(const Place& at, std::string_view operands, Lexer& lexer) {
  MacroDefinition m;
  std::string message;
  const bool named = parse_macro_header(operands, m, message);
  std::string_view body;
  // The body is taken before the header is judged. A refused definition has then still used up its
  // lines, which would otherwise be assembled where they stand.
  const bool ended = take_body(lexer, BodyKind::MACRO, body, m.first_line);
  // A definition made by an expansion reports the use the expansion came from.
  const Place where = outermost(at);
  if (!named) {
    error(where, message);
    return;
  }
  if (!message.empty()) error(where, message);
  if (!ended) {
    error(where, "unexpected end of file in macro `" + m.name + "' definition");
    return;
  }
  const std::string key = lower(m.name);
  if (is_pseudo_op(key)) {
    warning(where, "attempt to redefine pseudo-op `" + key + "' ignored");
    return;
  }
  if (macros_.count(key) != 0) {
    error(where, "Macro `" + m.name + "' was already defined");
    return;
  }
  m.body = std::string(body);
  std::vector<std::string> names;
  for (const MacroParameter& p : m.parameters) names.push_back(p.name);
  // The parts hold offsets into the body, so they stay right when the definition is moved into the
  // map.
  m.parts = split_body(m.body, names, true);
  m.file = at.file;
  // The shape's tokens view a copy of the body that outlasts the macro.
  char* const kept = texts_.allot(body.size());
  if (!body.empty()) std::memcpy(kept, body.data(), body.size());
  // A null shape is a normal outcome: uses of such a macro go by m.parts and text.
  m.shape = shape_body(std::string_view(kept, body.size()), names, true);
  if (m.shape != nullptr) mark_plain(*m.shape);
  // A name that shaped statements remembered as no macro may now be one, so those answers have to
  // expire.
  ++macro_generation_;
  macros_.emplace(key, std::move(m));
}

// Carries out one use: checks the depth, binds the arguments, numbers the use, then tries the
// shape and falls back to text. Both ways copy the argument values into texts_ before the first
// body statement runs, because values_ and the operand text are reused by uses inside the body.
void Expansion::use_macro(const MacroDefinition& m, const Place& at, std::string_view operands,
                          int depth) {
  if (too_deep(at)) return;
  messages_.clear();
  const bool bound = bind_arguments(m, operands, values_, messages_);
  for (const std::string& text : messages_) error(at, text);
  if (!bound) return;
  char digits[24];
  // A use gets its number once its arguments are bound, whichever way it is expanded, so `\@`
  // gives the same digits by shape or by text. The 24 bytes above hold the longest 64-bit number,
  // which has 20 digits.
  const uint64_t number = uses_++;
  const auto written = std::to_chars(digits, digits + sizeof digits, number);
  const std::string_view counter(digits, static_cast<size_t>(written.ptr - digits));
  if (m.shape != nullptr && use_shaped(m, at, counter, depth)) return;
  std::string_view text;
  if (!make_text(at, m.body, m.parts, values_.data(), counter, text)) return;
  read(text, m.file, m.first_line, add_frame(at, true), true, depth);
}

// Turns argument values into tokens for the holes, or returns false when one doesn't fit, in which
// case nothing was written and the caller expands as text. The values are laid out one to a line
// so a single lexer reads them all: `a0`, an empty value and `4` become the 5 bytes `a0`, newline,
// `4`, newline.
bool Expansion::fit_values(const BodyShape& shape, const std::string_view* values, size_t n,
                           std::vector<ValueTokens>& out, std::vector<Token>& storage) {
  size_t bytes = 0;
  for (size_t i = 0; i < n; ++i) {
    if (values[i].empty() ? shape.empty_ok[i] == 0 : !fits_hole(values[i])) return false;
    bytes += values[i].size() + 1;
  }
  // The values, one a line, kept where their tokens can view them, and
  // read at once: each is one statement of the text.
  char* const kept = texts_.allot(bytes);
  size_t at = 0;
  out.assign(n, ValueTokens());
  for (size_t i = 0; i < n; ++i) {
    if (values[i].empty()) continue;
    std::memcpy(kept + at, values[i].data(), values[i].size());
    kept[at + values[i].size()] = '\n';
    out[i].text = std::string_view(kept + at, values[i].size());
    at += values[i].size() + 1;
  }
  Lexer lexer(std::string_view(kept, at), "", 1, value_lexing_);
  storage.clear();
  for (size_t i = 0; i < n; ++i) {
    if (values[i].empty()) continue;
    // A name (a register, most often) read before has its tokens kept:
    // the same ones, viewing this copy of it.
    const std::string_view value = values[i];
    // A small table with one value to a slot; another value with the same hash simply replaces it.
    // The hash ignores case, but the key is compared exactly, so `A0` is not given the tokens of
    // `a0`.
    ValueSlot& slot = value_slots_[NoCaseHash()(value) % value_slots_.size()];
    if (slot.key == value) {
      for (const Token& t : slot.tokens) {
        Token& kept_token = storage.emplace_back(t);
        // The kept token views the slot's key, which a later value may overwrite. Its offset in
        // the key is carried over to this use's own copy.
        kept_token.text = out[i].text.substr(static_cast<size_t>(t.text.data() - slot.key.data()), t.text.size());
      }
      out[i].count = slot.tokens.size();
      // The lexer must pass the value and its newline even though the tokens came from the slot,
      // or the next value's statement would be read from the wrong line.
      lexer.skip(value.size() + 1);
      continue;
    }
    Statement raw;
    if (!lexer.next_statement(raw)) continue;
    out[i].count = raw.count;
    for (size_t k = 0; k < raw.count; ++k) storage.push_back(raw.tokens[k]);
    if (is_name_start(value[0])) {
      slot.key.assign(value);
      slot.tokens.assign(raw.tokens, raw.tokens + raw.count);
      for (Token& t : slot.tokens) {
        // The tokens were read from this use's copy and are turned round to view the slot's key,
        // so that key and tokens stay together for later uses.
        t.text = std::string_view(slot.key).substr(static_cast<size_t>(t.text.data() - out[i].text.data()),
                                                   t.text.size());
      }
    }
  }
  // Each value's tokens, in order, once `storage` has stopped growing.
  const Token* next = storage.data();
  // Pointers are handed out only now because emplace_back and push_back may have moved the storage
  // while it grew. An empty value has a count of 0 and takes up no tokens.
  for (ValueTokens& v : out) {
    v.tokens = next;
    next += v.count;
  }
  return true;
}

size_t Expansion::shaped_size(const BodyShape& shape, const ValueTokens* values,
                              std::string_view counter) {
  size_t bytes = shape.body.size();
  for (const BodyShape::Mark& m : shape.marks) {
    // The difference may wrap below zero, but unsigned sums come out right in the end: a 10-byte
    // body with a 2-byte mark and a 1-byte value gives 9, with a 5-byte value 13.
    bytes += (m.param == BodyShape::Mark::COUNTER ? counter.size() : values[m.param].text.size()) - m.size;
  }
  return bytes;
}

// Returns whether the values fitted, not whether anything was read. When the budget refuses the
// use the result is still true, which keeps use_macro from trying the same use again as text.
bool Expansion::use_shaped(const MacroDefinition& m, const Place& at, std::string_view counter,
                           int depth) {
  // Held here: a statement of the body may purge the macro.
  const std::shared_ptr<const BodyShape> shape = m.shape;
  // Buffers are taken from a spare list and given back at the end, so a use nested in the body
  // gets others and can't overwrite the tokens still being read here.
  std::vector<ValueTokens> values = take_spare(spare_values_);
  std::vector<Token> storage = take_spare(spare_filled_);
  const bool fit = fit_values(*shape, values_.data(), values_.size(), values, storage);
  // The text the use would make counts as made.
  if (fit && within_budget(at, shaped_size(*shape, values.data(), counter))) {
    read_shape({shape.get(), values.data(), counter, m.first_line, nullptr, nullptr}, m.file,
               add_frame(at, true), true, depth);
  }
  spare_filled_.push_back(std::move(storage));
  spare_values_.push_back(std::move(values));
  return fit;
}

// Replays the shape's statements with the holes filled and returns true when an .exitm left this
// expansion. `use` is a copy, since the current statement and its tokens are set in it for step,
// operands and find_macro. The conditional depth at entry is kept in reading_ so that a macro can
// be cut back to it.
bool Expansion::read_shape(ShapedUse use, std::string_view file, uint32_t frame, bool macro,
                           int depth) {
  std::vector<Token> filled = take_spare(spare_filled_);
  reading_.push_back({macro, conditionals_.depth()});
  for (const BodyShape::Statement& s : use.shape->statements) {
    // Where statements are not assembled, one that is no conditional is
    // passed over as `step` would pass it.
    if (s.quiet && !conditionals_.active()) continue;
    fill_statement(use, s, filled);
    if (filled.empty()) continue;
    use.statement = &s;
    use.tokens = filled.data();
    const Place place{file, s.line + use.first_line - 1, frame};
    // One whose own name is no directive of the expansions is assembled
    // unless that name is a macro's.
    if (s.plain && conditionals_.active() &&
        find_macro(use.shape->tokens[s.first + s.word].text, Reader{nullptr, &use}) == nullptr) {
      host_.assemble_statement(place, filled.data(), filled.size(), depth);
      if (stopping()) break;
      continue;
    }
    const Step next = step(filled.data(), filled.size(), place, Reader{nullptr, &use}, depth);
    if (next == Step::STOP) break;
    if (next == Step::ASSEMBLE) host_.assemble_statement(place, filled.data(), filled.size(), depth);
    if (stopping()) break;
  }
  spare_filled_.push_back(std::move(filled));
  // Blocks a macro's text left open close with it.
  if (macro) conditionals_.truncate(reading_.back().conditionals);
  // Inner expansions have popped their entries by now, so the last index is this one's own. A
  // match means the .exitm was meant for this expansion, and the mark is cleared before the entry
  // goes.
  const bool left = exit_to_ == reading_.size() - 1;
  if (left) exit_to_ = NO_EXIT;
  reading_.pop_back();
  return left;
}

// Writes the statement's tokens as reading the substituted text would give them, with lines and
// columns moved to match. In `add \r, \r` with the value `a10`, the value stands at column 5, and
// the comma moves from 7 to 8 because three bytes replaced two. Holes are stored in token order,
// so a single index walks them alongside the tokens.
void Expansion::fill_statement(const ShapedUse& use, const BodyShape::Statement& s,
                               std::vector<Token>& out) {
  const BodyShape& shape = *use.shape;
  out.clear();
  uint32_t hole = s.first_hole;
  const uint32_t holes_end = s.first_hole + s.holes;
  // Columns after a substitution move by what it added to their line.
  uint32_t line = 0;
  int64_t shift = 0;
  for (uint32_t k = s.first; k < s.first + s.count; ++k) {
    const Token& from = shape.tokens[k];
    const uint32_t at_line = from.line + use.first_line - 1;
    if (at_line != line) {
      line = at_line;
      // Substituted text moves only what follows on the same line, so the shift starts again from
      // 0 on a new one.
      shift = 0;
    }
    const uint32_t column = static_cast<uint32_t>(from.column + shift);
    if (hole == holes_end || shape.holes[hole].token != k) {
      Token& t = out.emplace_back(from);
      t.line = at_line;
      t.column = column;
      continue;
    }
    const BodyShape::Hole& h = shape.holes[hole++];
    if (h.param == BodyShape::Mark::COUNTER) {
      Token& t = out.emplace_back(from);
      t.line = at_line;
      // A name with the counter's digits for each `\@` in it.
      size_t size = 0;
      for (size_t i = 0; i < t.text.size(); ++i) {
        const bool mark = t.text[i] == '\\' && i + 1 < t.text.size() && t.text[i + 1] == '@';
        size += mark ? use.counter.size() : 1;
        i += mark ? 1 : 0;
      }
      // The finished name is put in texts_ because the token views it and may outlive this call's
      // buffers.
      char* const made = texts_.allot(size);
      char* w = made;
      for (size_t i = 0; i < t.text.size(); ++i) {
        if (t.text[i] == '\\' && i + 1 < t.text.size() && t.text[i + 1] == '@') {
          std::memcpy(w, use.counter.data(), use.counter.size());
          w += use.counter.size();
          ++i;
        } else {
          *w++ = t.text[i];
        }
      }
      t.text = std::string_view(made, size);
      // The token copied from the shape carries the register found for the body's spelling. With
      // digits in place of `\@` the name is a different one and has to be looked up again.
      t.set_reg(pack_register(find_register(t.text)));
      t.column = column;
      shift += static_cast<int64_t>(size) - static_cast<int64_t>(h.size);
      continue;
    }
    const ValueTokens& v = use.values[h.param];
    for (size_t i = 0; i < v.count; ++i) {
      Token& vt = out.emplace_back(v.tokens[i]);
      vt.line = at_line;
      // A value's columns count from 1 on its own line, hence the minus one: its first token lands
      // exactly on the hole's column.
      vt.column = column + vt.column - 1;
    }
    shift += static_cast<int64_t>(v.text.size()) - static_cast<int64_t>(h.size);
  }
}

// Rebuilds the substituted text of one stretch of the current statement. For `mv \d, \s` at the
// body's start, with a0 and a1, the range from 2 to the end gives ` a0, a1`. Both ends must lie
// outside a mark, since a mark that starts before `from` is passed over whole.
void Expansion::join_range(const ShapedUse& use, size_t from, size_t to, std::string& out) const {
  const BodyShape& shape = *use.shape;
  const BodyShape::Statement& s = *use.statement;
  out.clear();
  for (uint32_t k = s.first_mark; k < s.first_mark + s.marks; ++k) {
    const BodyShape::Mark& m = shape.marks[k];
    if (m.start < from) continue;
    if (m.start >= to) break;
    out.append(shape.body.substr(from, m.start - from));
    out.append(m.param == BodyShape::Mark::COUNTER ? use.counter : use.values[m.param].text);
    from = m.start + m.size;
  }
  out.append(shape.body.substr(from, to - from));
}

bool Expansion::make_text(const Place& at, std::string_view body, const std::vector<BodyPart>& parts,
                          const std::string_view* values, std::string_view counter,
                          std::string_view& out) {
  const size_t bytes = joined_size(parts, values, counter);
  // The budget is asked before any memory is taken, so a refused text costs nothing.
  if (!within_budget(at, bytes)) return false;
  char* const text = texts_.allot(bytes);
  join_parts(body, parts, values, counter, text);
  out = std::string_view(text, bytes);
  return true;
}

void Expansion::repeat(std::string_view name, const Token* t, size_t n, const Place& at,
                       std::string_view operands, const TakenBody& taken, int depth) {
  const std::string_view body = taken.body;
  const uint32_t first_line = taken.first_line;
  int64_t times = 0;
  bool counted = true;
  if (name == ".rept" && n > 0) {
    const ExprResult r = host_.evaluate_here(t, n);
    for (const ExprMessage& w : r.warnings) warning(at, w.text);
    if (!r.ok) {
      error(at, r.error.text);
      counted = false;
    } else if (!r.value.known || r.value.section != SECTION_ABSOLUTE || r.value.reloc != Reloc::NONE) {
      error(at, "bad or irreducible absolute expression");
      counted = false;
    } else if (r.next < n) {
      error(at, junk_message(t[r.next]));
      counted = false;
    } else {
      times = r.value.number;
    }
  }
  if (!taken.found) {
    if (name == ".rept") {
      error({at.file, taken.end_line, at.frame}, "REPT without ENDR");
    } else {
      error(at, "unexpected end of file in irp or irpc");
    }
    return;
  }
  // Checked after the missing .endr, so a bad count and an unfinished body are both reported.
  if (!counted) return;
  // A repetition opens as a use does, reported at its closing line.
  const auto closing_line = first_line + static_cast<uint32_t>(std::count(body.begin(), body.end(), '\n'));
  if (too_deep({at.file, closing_line, at.frame})) return;
  if (name == ".rept") {
    if (times < 0) {
      error(at, "negative count for REPT - ignored");
      return;
    }
    // The empty body must leave here, because its size is the divisor in the next step.
    if (times == 0 || body.empty()) return;
    // A count whose text would pass the budget is refused before any is made.
    const size_t bytes = static_cast<uint64_t>(times) > MOST_EXPANDED_BYTES / body.size()
                             ? MOST_EXPANDED_BYTES + 1
                             : body.size() * static_cast<size_t>(times);
    // The rounds are charged together at this point, so the loops below don't ask the budget for
    // the body again; expansions inside it are charged on their own.
    if (!within_budget(at, bytes)) return;
    const uint32_t frame = add_frame(at, false);
    if (const BodyShape* shape = repetition_shape('R', "", body)) {
      // The cheapest way is tried first: tokens filled once for the whole count. If it declines it
      // has assembled nothing, and the loop below starts from the first round.
      if (repeat_shape_once(*shape, at.file, first_line, frame, depth, times)) return;
      const ShapedUse use{shape, nullptr, "", first_line, nullptr, nullptr};
      for (int64_t k = 0; k < times && !stopping(); ++k) {
        if (read_shape(use, at.file, frame, false, depth)) break;
      }
      return;
    }
    char* const kept = texts_.allot(body.size());
    std::memcpy(kept, body.data(), body.size());
    const std::string_view text(kept, body.size());
    if (repeat_read_once(text, at.file, first_line, frame, depth, times)) return;
    for (int64_t k = 0; k < times && !stopping(); ++k) {
      if (read(text, at.file, first_line, frame, false, depth)) break;
    }
    return;
  }
  // .irp and .irpc: the symbol, then its values.
  size_t end = 0;
  while (end < operands.size() && operands[end] != ',' && operands[end] != ' ') ++end;
  const std::string_view symbol = operands.substr(0, end);
  if (symbol.empty()) {
    error(at, "missing model parameter");
    return;
  }
  // The values view `operands`, which the caller keeps apart.
  const std::string_view list = end < operands.size() ? operands.substr(end + 1) : "";
  std::vector<std::string_view> values;
  if (name == ".irp") {
    size_t from = 0;
    Piece p;
    while (next_piece(list, from, p)) values.push_back(unquote(p.text));
  } else {
    const std::string_view chars = unquote(list);
    // .irpc takes one byte a round: `.irpc c,123` runs with 1, then 2, then 3.
    for (size_t k = 0; k < chars.size(); ++k) values.push_back(chars.substr(k, 1));
  }
  // A list without values still gives one round, in which the symbol stands for nothing.
  if (values.empty()) values.emplace_back();
  const BodyShape* const shape = repetition_shape('I', symbol, body);
  std::vector<BodyPart> parts;  // split when a value is made as text
  const uint32_t frame = add_frame(at, false);
  std::vector<ValueTokens> tokens = take_spare(spare_values_);
  std::vector<Token> storage = take_spare(spare_filled_);
  for (const std::string_view value : values) {
    if (stopping()) break;
    // The choice is made for each value: one that doesn't fit the shape goes through text while
    // its neighbours still use the shape.
    if (shape != nullptr && fit_values(*shape, &value, 1, tokens, storage)) {
      if (!within_budget(at, shaped_size(*shape, tokens.data(), ""))) break;
      if (read_shape({shape, tokens.data(), "", first_line, nullptr, nullptr}, at.file, frame, false, depth)) {
        break;
      }
      continue;
    }
    if (parts.empty()) parts = split_body(body, {std::string(symbol)}, false);
    std::string_view text;
    if (!make_text(at, body, parts, &value, "", text)) break;
    if (read(text, at.file, first_line, frame, false, depth)) break;
  }
  spare_filled_.push_back(std::move(storage));
  spare_values_.push_back(std::move(tokens));
}

// Keeps shapes by kind, symbol and body text, so a repetition met again, as inside a macro used
// many times, is analysed once. A null answer is kept as well and saves a second failed attempt.
// When the table is full, new bodies get null and are read as text.
const BodyShape* Expansion::repetition_shape(char kind, std::string_view symbol, std::string_view body) {
  shape_key_.assign(1, kind);
  shape_key_.append(symbol);
  // The zero byte marks where the symbol ends; without it the symbol `a` with body `bc` and the
  // symbol `ab` with body `c` would share a key.
  shape_key_.push_back('\0');
  const size_t prefix = shape_key_.size();
  shape_key_.append(body);
  auto found = repetition_shapes_.find(std::string_view(shape_key_));
  if (found == repetition_shapes_.end()) {
    if (repetition_shapes_.size() >= MOST_KEPT_SHAPES) return nullptr;
    found = repetition_shapes_.emplace(shape_key_, nullptr).first;
    // The shape's tokens view the key, which stays in place.
    const std::string_view kept = std::string_view(found->first).substr(prefix);
    const std::vector<std::string> names = symbol.empty() ? std::vector<std::string>() : std::vector<std::string>{std::string(symbol)};
    found->second = shape_body(kept, names, false);
    if (found->second != nullptr) mark_plain(*found->second);
  }
  return found->second.get();
}

// Fills the tokens once and assembles them `times` over. That is right only if no statement can
// change what the next round reads, so the body is checked first and a macro, conditional or
// expansion directive in it makes the answer false. A single round returns at once, as there is
// nothing to save.
bool Expansion::repeat_shape_once(const BodyShape& shape, std::string_view file, uint32_t first_line,
                                  uint32_t frame, int depth, int64_t times) {
  if (times < 2) return false;
  // As `repeat_read_once`: only statements that `control` and `.include`
  // leave alone, whose tokens are the same every time.
  for (const BodyShape::Statement& s : shape.statements) {
    const Token* t = shape.tokens.data() + s.first;
    const size_t i = first_word(t, s.count);
    if (i >= s.count || t[i].kind != TokenKind::NAME) continue;
    char buffer[16];
    const std::string_view name = lowered_directive(t[i].text, buffer);
    if (!name.empty() && (is_expansion_directive(name) || name.substr(0, 3) == ".if" ||
                          name.substr(0, 5) == ".else" || name == ".endif" || name == ".include")) {
      return false;
    }
    if (macros_.count(t[i].text) != 0) return false;
  }
  std::vector<Token> tokens = take_spare(spare_filled_);
  tokens.clear();
  const ShapedUse use{&shape, nullptr, "", first_line, nullptr, nullptr};
  std::vector<Token> one = take_spare(spare_filled_);
  for (const BodyShape::Statement& s : shape.statements) {
    fill_statement(use, s, one);
    for (const Token& t : one) tokens.push_back(t);
  }
  spare_filled_.push_back(std::move(one));
  reading_.push_back({false, conditionals_.depth()});
  for (int64_t k = 0; k < times; ++k) {
    size_t at = 0;
    for (const BodyShape::Statement& s : shape.statements) {
      host_.assemble_statement({file, s.line + first_line - 1, frame}, tokens.data() + at, s.count, depth);
      // This shape was made without parameters or counter and so has no holes: filling a statement
      // yields exactly s.count tokens, and the offsets add up.
      at += s.count;
    }
  }
  reading_.pop_back();
  spare_filled_.push_back(std::move(tokens));
  return true;
}

// Does for plain text what repeat_shape_once does for a shape: reads it through once, keeps the
// tokens and assembles them `times` over. The tokens view `text` and must not outlast it.
bool Expansion::repeat_read_once(std::string_view text, std::string_view file, uint32_t first_line,
                                 uint32_t frame, int depth, int64_t times) {
  if (times < 2) return false;
  // Each statement's tokens are the same every time (the text and its line
  // numbers are), and none that `control` or `.include` would act on may
  // stand among them: those read or change what follows.
  struct Kept {
    size_t first;
    size_t count;
    uint32_t line;
    std::string_view file;
  };
  std::vector<Token> tokens;
  std::vector<Kept> kept;
  Lexer lexer(text, file, first_line);
  Statement raw;
  while (lexer.next_statement(raw)) {
    if (raw.count == 0) continue;
    const size_t i = first_word(raw.tokens, raw.count);
    if (i < raw.count && raw.tokens[i].kind == TokenKind::NAME) {
      const std::string_view word = raw.tokens[i].text;
      char buffer[16];
      const std::string_view name = lowered_directive(word, buffer);
      if (!name.empty() && (is_expansion_directive(name) || name.substr(0, 3) == ".if" ||
                            name.substr(0, 5) == ".else" || name == ".endif" || name == ".include")) {
        // Nothing was assembled or reported up to here, so the caller can read the same text from
        // its start in the ordinary way.
        return false;
      }
      if (macros_.count(word) != 0) return false;
    }
    // The position is kept as an index, not a pointer, because the token vector may still move as
    // it grows.
    kept.push_back({tokens.size(), raw.count, raw.line, raw.file});
    tokens.insert(tokens.end(), raw.tokens, raw.tokens + raw.count);
  }
  reading_.push_back({false, conditionals_.depth()});
  for (int64_t k = 0; k < times; ++k) {
    for (const Kept& st : kept) {
      host_.assemble_statement({st.file, st.line, frame}, tokens.data() + st.first, st.count, depth);
    }
    // Reading the text anew would warn again in each round, so the warnings of the single reading
    // are repeated with it.
    for (const LexWarning& w : lexer.warnings()) host_.report({file, w.line, frame}, "Warning", w.text);
  }
  reading_.pop_back();
  return true;
}

void Expansion::message_directive(std::string_view name, const Token* t, size_t n, const Place& at) {
  const bool given = n > 0 && t[0].kind == TokenKind::STRING;
  if (name == ".print") {
    if (!given) {
      error(at, "missing string");
    } else {
      host_.print_line(decode_string(t[0].text));
    }
    return;
  }
  // The kind applies to the given text and to the default one used when there is no operand. An
  // operand that isn't a string is an error for .warning as well.
  const char* kind = name == ".error" ? "Error" : "Warning";
  if (n == 0) {
    host_.report(at, kind, std::string(name) + " directive invoked in source file");
  } else if (!given) {
    error(at, std::string(name) + " argument must be a string");
  } else {
    host_.report(at, kind, decode_string(t[0].text));
  }
}

// Whether the expansions open are as many as may be: fatal, after the message.
bool Expansion::too_deep(const Place& at) {
  // Macros and repetitions both have entries in reading_, so they count towards one limit.
  if (reading_.size() <= static_cast<size_t>(MOST_MACRO_NESTING)) return false;
  host_.report(at, "Fatal error", "macros nested too deeply");
  halted_ = true;
  return true;
}

bool Expansion::within_budget(const Place& at, size_t bytes) {
  // Subtracting on this side avoids an overflow that adding `bytes` could cause. expanded_bytes_
  // grows only after this test and so stays within the limit: with a limit of 100 and 70 used, 30
  // passes and 31 is refused.
  if (bytes <= MOST_EXPANDED_BYTES - expanded_bytes_) {
    expanded_bytes_ += bytes;
    return true;
  }
  host_.report(at, "Fatal error",
               "macros and repetitions make more than " + std::to_string(MOST_EXPANDED_BYTES) +
                   " bytes of text");
  halted_ = true;
  return false;
}

// The text counterpart of read_shape, with the same bookkeeping around the host's reading. A
// repetition's open conditional blocks are left as they are; those of a macro are cut back to the
// depth at entry. True means an .exitm left this expansion.
bool Expansion::read(std::string_view text, std::string_view file, uint32_t first_line, uint32_t frame,
                     bool macro, int depth) {
  reading_.push_back({macro, conditionals_.depth()});
  host_.read_text(text, file, first_line, frame, depth);
  // Blocks a macro's text left open close with it.
  if (macro) conditionals_.truncate(reading_.back().conditionals);
  const bool left = exit_to_ == reading_.size() - 1;
  if (left) exit_to_ = NO_EXIT;
  reading_.pop_back();
  return left;
}

// Records where an expansion was opened and returns its index, which the places inside it carry.
// Parents link towards the source, and frame 0 ends the walks in outermost and trail.
uint32_t Expansion::add_frame(const Place& at, bool macro) {
  frames_.push_back({at.file, at.line, at.frame, macro});
  return static_cast<uint32_t>(frames_.size() - 1);
}

Place Expansion::outermost(const Place& at) const {
  if (at.frame == 0) return at;
  uint32_t f = at.frame;
  while (frames_[f].parent != 0) f = frames_[f].parent;
  return {frames_[f].file, frames_[f].line, 0};
}

// Gives two messages, one for the end of the file and one at the innermost block still open;
// blocks further out are not listed.
void Expansion::end_of_source(std::string_view file) {
  const std::optional<Place> open = conditionals_.innermost_open();
  if (!open) return;
  error({file, 0, 0}, "end of file inside conditional");
  error(*open, "here is the start of the unterminated conditional");
}

// Lists the macro uses around a place, innermost first, indenting further as it goes out. A
// repetition prints nothing but still counts as a level: for a macro used in a .rept inside
// another macro, the two lines are indented by 2 and 4 blanks.
std::string Expansion::trail(uint32_t frame) const {
  std::string out;
  for (size_t level = 2; frame != 0; frame = frames_[frame].parent, ++level) {
    const Frame& f = frames_[frame];
    if (!f.macro) continue;
    out += std::string(f.file) + ":" + std::to_string(f.line) + ":" + std::string(level, ' ') +
           "Info: macro invoked from here\n";
  }
  return out;
}

}  // namespace gnu
