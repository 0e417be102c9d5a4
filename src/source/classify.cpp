// Placeholder until this subsystem is built.
#include "source/classify.h"

StatementKind classify_statement(AsmState&, const char*) { return SK_UNKNOWN; }
Status next_is_equ(AsmState&) { return 0; }
