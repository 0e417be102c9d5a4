// Conditional assembly: the stack of open .if blocks, which decides
// whether a statement is assembled, and the tests the .if family makes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gnu {

// Where a directive was written, for the messages that point back at it.
struct CondPlace {
  std::string_view file;
  uint32_t line = 0;
  uint32_t frame = 0;
};

// A message of the stack: its text and the place it names.
struct CondMessage {
  CondPlace at;
  std::string text;
};

class Conditionals {
 public:
  // Whether statements are assembled here: every open block is in its
  // branch that was taken.
  bool active() const { return blocks_.empty() || blocks_.back().active; }
  size_t depth() const { return blocks_.size(); }
  // Opens a block; `value` counts only where statements are assembled.
  void open(const CondPlace& at, bool value);
  // .elseif: whether its expression is needed (the block's branch is not
  // taken yet and the block's surroundings are active); then `decide`.
  // Messages for a stray or late .elseif, none when all is well.
  std::vector<CondMessage> else_if(const CondPlace& at, bool& needs_value);
  void decide(bool value);
  std::vector<CondMessage> otherwise(const CondPlace& at);
  std::vector<CondMessage> close(const CondPlace& at);
  // Drops the blocks above `depth` (a macro's text ended inside them).
  void truncate(size_t depth) {
    if (blocks_.size() > depth) blocks_.resize(depth);
  }
  // The block that the end of the text left open, if any.
  std::optional<CondPlace> innermost_open() const;

 private:
  struct Block {
    bool outer_active = true;  // the statements around the block are assembled
    bool taken = false;        // a branch of the block was taken
    bool active = false;       // the current branch is assembled
    bool else_seen = false;
    CondPlace if_at;
    CondPlace else_at;
  };
  std::vector<Block> blocks_;

  // The messages of an .elseif or .else met outside a block (`stray`) or
  // after its block's .else (`late`, then where the .else and the .if
  // stand); none when it may stand there.
  std::vector<CondMessage> misplaced(const CondPlace& at, const char* stray, const char* late) const;
};

// Which comparison an expression conditional makes of its value with zero.
enum class CondTest : uint8_t { NE, EQ, GE, GT, LE, LT };
// The test of `.if`, `.ifne`, `.ifeq`, `.ifge`, `.ifgt`, `.ifle`, `.iflt`.
std::optional<CondTest> expression_test(std::string_view directive);
bool holds(CondTest test, int64_t value);

// The two strings `.ifc` compares, read from its operand text as written:
// each a quoted string (its contents) or text up to a comma or a blank.
// False for a text of another form.
bool compared_strings(std::string_view text, std::string& first, std::string& second);

}  // namespace gnu
