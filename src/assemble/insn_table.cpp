// Placeholder until this subsystem is built.
#include "assemble/insn_table.h"

const InsnEntry* insn_rows() { return nullptr; }
Status build_insn_table() { return ST_OK; }
int find_insn(const char*) { return -1; }
int insn_operand_count(const char*) { return 0; }
int insn_operand_kind(const char*, int) { return 0; }
void copy_insn_pattern(const char*, char* dest) { dest[0] = 0; }
