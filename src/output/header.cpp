// Placeholder until this subsystem is built.
#include "output/header.h"

Status dir_romname(AsmState&) { return ST_FAIL; }
Status dir_manufacturer(AsmState&) { return ST_FAIL; }
Status dir_romcountry(AsmState&) { return ST_FAIL; }
Status dir_romid(AsmState&) { return ST_FAIL; }
std::array<uint8_t, HEADER_SIZE> header_bytes(const AsmState&) { return {}; }
Status finish_image(AsmState&) { return ST_FAIL; }
