// The results of operations, and the scanner's token kinds: two types of
// their own, neither of them a number.
#pragma once

#include <cstdint>

enum class Status : int8_t { Ok, Done, Fail, Duplicate, TooMany, TooFew };

inline constexpr Status ST_OK = Status::Ok;
inline constexpr Status ST_DONE = Status::Done;
inline constexpr Status ST_FAIL = Status::Fail;
inline constexpr Status ST_DUPLICATE = Status::Duplicate;
inline constexpr Status ST_TOO_MANY = Status::TooMany;
inline constexpr Status ST_TOO_FEW = Status::TooFew;

// What the scanner read: a word, a quoted string, the end of a line or of
// the text, or nothing after a diagnostic.
enum class Token : int8_t { Word, String, Eol, Eof, Fail };

inline constexpr Token TK_WORD = Token::Word;
inline constexpr Token TK_STRING = Token::String;
inline constexpr Token TK_EOL = Token::Eol;
inline constexpr Token TK_EOF = Token::Eof;
inline constexpr Token TK_FAIL = Token::Fail;
