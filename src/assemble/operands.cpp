// Placeholder until this subsystem is built.
#include "assemble/operands.h"

int32_t parse_operand(AsmState& s, const char*, OperandKind) { s.operand_error = ST_FAIL; return 0; }
