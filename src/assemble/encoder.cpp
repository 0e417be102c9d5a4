// Placeholder until this subsystem is built.
#include "assemble/encoder.h"

Status size_instruction(AsmState&) { return ST_FAIL; }
Status check_operand_count(AsmState&, const char*) { return ST_FAIL; }
Status encode_instruction(AsmState&) { return ST_FAIL; }
void fill_field(char*, char, int32_t) {}
