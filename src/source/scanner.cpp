// Placeholder until this subsystem is built.
#include "source/scanner.h"

void set_cursor(AsmState& s, const char* text) { s.cursor = text; }
const char* get_cursor(const AsmState& s) { return s.cursor; }
Status next_token(AsmState&, char*) { return TK_EOF; }
void skip_line(AsmState&) {}
bool is_separator(AsmState&, uint8_t) { return true; }
void print_location_prefix(AsmState&) {}
