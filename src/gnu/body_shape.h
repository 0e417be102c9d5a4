// A macro body read once where it is defined: its tokens, with a hole for
// each parameter, so that a use fills the holes with its arguments' tokens
// in place of making the body's text and reading it again. A body is given
// a shape only where every use whose values pass `fits_hole` gets exactly
// the tokens that reading its substituted text would give; any other body,
// and any other use, is expanded as text.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gnu/lexer.h"

namespace gnu {

struct BodyShape {
  // A place substitution changes: `size` bytes at `start` of the body, a
  // `\param` (`param` its index) or a `\@` (`param` COUNTER).
  struct Mark {
    static constexpr int32_t COUNTER = -2;
    uint32_t start = 0;
    uint32_t size = 0;
    int32_t param = 0;
  };
  // A token that substitution changes: a parameter's, or a name with the
  // counter's digits in it (`param` COUNTER). `empty_ok` when the tokens
  // on either side of a parameter's stay as they are with nothing between.
  struct Hole {
    uint32_t token = 0;
    int32_t param = 0;
    uint32_t size = 0;  // the bytes of the body the token stands on
    bool empty_ok = true;
  };
  struct Statement {
    uint32_t first = 0, count = 0;  // its tokens
    uint32_t line = 0;
    uint32_t start = 0, end = 0;    // its text in the body, as the lexer gives it
    uint32_t first_hole = 0, holes = 0;
    uint32_t first_mark = 0, marks = 0;
    // A repetition's opening statement: its body, kept as text, is
    // `body_size` bytes from `body_start`, its first line `body_line`.
    bool opens = false;
    // Its name is its own, no conditional directive, with no
    // substitution at or before it.
    bool quiet = false;
    // The macro its name named when the macros were at `looked_up`.
    mutable uint64_t looked_up = 0;
    mutable const void* macro = nullptr;
    // Where its name stands among its tokens (`count` for none); whether
    // that name, its own and a NAME, is no directive of the expansions.
    uint32_t word = 0;
    mutable bool plain = false;
    // The parameter that, with blanks, is all its operand text, or -1.
    int32_t sole = -1;
    uint32_t body_start = 0, body_size = 0, body_line = 0;
  };
  std::string_view body;  // the body's text, kept while the run lasts
  std::vector<Token> tokens;
  std::vector<Hole> holes;
  std::vector<Mark> marks;
  std::vector<Statement> statements;
  std::vector<uint8_t> empty_ok;  // by parameter: every hole of it is `empty_ok`
};

// A place in a macro's body that substitution changes, at a backslash:
// `\()` (JOIN, which is replaced by nothing), `\@` when `counter` (COUNTER)
// or `\name` of a parameter (its index); it ends before `end`. None for a
// backslash that stays in the text.
struct BodyReference {
  static constexpr int32_t JOIN = -1;
  static constexpr int32_t COUNTER = -2;
  size_t end;
  int32_t param;
};
std::optional<BodyReference> reference_at(std::string_view body, size_t at,
                                          const std::vector<std::string>& names, bool counter);

// The shape of `body` (which must stay in place while the run lasts) with
// the parameters `names` and, when `counter`, `\@` substituted, its lines
// counted from 1; null for a
// body that cannot have one: a `\()`, a parameter that is not a whole name
// of its own, a `\@` that does not stand inside a name after its first
// byte, a line that starts with '#' (which may be a line marker), a token the lexer refuses or warns about, a
// .macro, or a repetition (.rept, .irp, .irpc) other than one that opens a
// statement of its own whose body's closing line substitution cannot move
// and whose body holds no string, character, comment or conditional.
std::shared_ptr<const BodyShape> shape_body(std::string_view body,
                                            const std::vector<std::string>& names, bool counter);

// Whether a value's tokens, read on their own, are the ones it gives in a
// hole: bytes of names and numbers and of + - ~ ( ) * alone, which join
// no byte on either side into one token, and no directive that takes a
// body. An empty value fits only a hole that is `empty_ok`.
bool fits_hole(std::string_view value);

// Whether a name, lower case, is one of the directives that take the lines
// after them as a body.
bool takes_body(std::string_view name);

}  // namespace gnu
