// The run as a whole: arguments, the three passes and the image.
#pragma once

#include "common/asm_state.h"

// Returns the exit status: 0 after a successful run, 255 after any failure.
int run_quillon(AsmState& s, int argc, const char* const* argv);
