// Status codes shared by every operation, and the scanner's token kinds.
#pragma once

#include <cstdint>

using Status = int16_t;

inline constexpr Status ST_OK = 0;
inline constexpr Status ST_DONE = 1;
inline constexpr Status ST_FAIL = -30007;
inline constexpr Status ST_DUPLICATE = -30008;
inline constexpr Status ST_TOO_MANY = -30009;
inline constexpr Status ST_TOO_FEW = -30010;
inline constexpr Status ST_NO_FILE = -30001;

inline constexpr Status TK_WORD = 0;
inline constexpr Status TK_STRING = -30014;
inline constexpr Status TK_EOL = -30005;
inline constexpr Status TK_EOF = -30004;
