// Placeholder until this subsystem is built.
#include "symbols/constants.h"

Status add_constant(AsmState&, const char*, const char*) { return ST_FAIL; }
Status define_constant(AsmState&) { return ST_FAIL; }
