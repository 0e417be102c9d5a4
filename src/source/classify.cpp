// Classification of a statement's first word: label, mnemonic, directive
// keyword, constant definition, or none of these.
#include "source/classify.h"

#include <cstring>
#include <string_view>

#include "assemble/insn_table.h"
#include "assemble/pseudo.h"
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

// Reads the token after a statement's first word: the scanner's token kind,
// and in `equ` whether that token is "equ".
Token read_equ_candidate(AsmState& s, bool& equ) {
  char candidate[TOKEN_SIZE];
  const Token status = next_token(s, candidate);
  equ = (status == TK_WORD || status == TK_STRING) && std::strcmp(candidate, "equ") == 0;
  if (status == TK_EOF) s.scan.at_eof = true;
  return status;
}

// The kind that the extended language gives a first word that the default
// language knows neither as a mnemonic nor as a keyword, or SK_UNKNOWN.
StatementKind extended_kind(const char* token) {
  if (find_extended_insn(token) >= 0) return SK_INSTRUCTION;
  if (is_pseudo(token)) return SK_PSEUDO;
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
  // The equ test comes before the extended language's words, so that `b equ 5`
  // still defines a constant; the token it read is read again by the
  // statement of such a word.
  const ScanPosition after_word = scan_position(s);
  bool equ = false;
  const Token read = read_equ_candidate(s, equ);
  if (equ) return SK_EQU;
  if (s.extended && read != TK_FAIL) {
    const StatementKind kind = extended_kind(token);
    if (kind != SK_UNKNOWN) {
      return_to(s, after_word);
      return kind;
    }
  }
  return SK_UNKNOWN;
}

std::optional<bool> next_is_equ(AsmState& s) {
  bool equ = false;
  const Token status = read_equ_candidate(s, equ);
  if (status == TK_FAIL || status == TK_EOL) return std::nullopt;
  return equ;
}
