// Where an input named in the text (by .include or .file) is opened from.
#pragma once

#include <string>

#include "common/asm_state.h"

// The path under which the input called `name` in the text is opened: the
// name itself when it is absolute, when a file of that name exists in the
// current directory, or when no include directory holds one; else DIR/name
// for the first include directory, in the order given, that does. Messages
// keep naming the input as written.
std::string find_input(const AsmState& s, const std::string& name);
