// Classification of a statement's first word: label, mnemonic, directive
// keyword, constant definition, or none of these.
#include "source/classify.h"

#include <cstring>
#include <string_view>

#include "assemble/insn_table.h"
#include "source/scanner.h"

namespace {

struct Keyword {
  std::string_view text;
  StatementKind kind;
};

// The directive keywords in the order they are compared.
constexpr Keyword KEYWORDS[] = {
    {".byte", SK_BYTE},
    {".hword", SK_HWORD},
    {".word", SK_WORD},
    {".org", SK_ORG},
    {".align2", SK_ALIGN2},
    {".align4", SK_ALIGN4},
    {".align8", SK_ALIGN8},
    {".block", SK_BLOCK},
    {".wantsize", SK_WANTSIZE},
    {".file", SK_FILE},
    {".nochangebytes", SK_NOCHANGEBYTES},
    {".changebytes", SK_CHANGEBYTES},
    {".include", SK_INCLUDE},
    {".v64header", SK_V64HEADER},
    {".romname", SK_ROMNAME},
    {".romid", SK_ROMID},
    {".manufacturer", SK_MANUFACTURER},
    {".romcountry", SK_ROMCOUNTRY},
};

// The kind of the directive keyword equal to the token, or SK_UNKNOWN. The
// lengths are compared first, so at most a few texts are.
StatementKind find_keyword(std::string_view word) {
  for (const Keyword& keyword : KEYWORDS) {
    if (keyword.text.size() == word.size() && keyword.text == word) return keyword.kind;
  }
  return SK_UNKNOWN;
}

}  // namespace

StatementKind classify_statement(AsmState& s, const char* token) {
  std::string_view word(token);
  if (!word.empty() && word.back() == ':') return SK_LABEL;
  if (find_insn(token) >= 0) return SK_INSTRUCTION;
  if (word.size() > 1 && word.front() == '.') {
    StatementKind kind = find_keyword(word);
    if (kind != SK_UNKNOWN) return kind;
  }
  return next_is_equ(s) == 1 ? SK_EQU : SK_UNKNOWN;
}

Status next_is_equ(AsmState& s) {
  char candidate[TOKEN_SIZE];
  Status status = next_token(s, candidate);
  if (status == ST_FAIL || status == TK_EOL) return ST_FAIL;
  if (status == TK_EOF) {
    s.at_eof = 1;
    return 0;
  }
  return std::strcmp(candidate, "equ") == 0 ? 1 : 0;
}
