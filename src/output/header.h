// The cartridge header directives and the writing of the image file.
#pragma once

#include <array>
#include <cstdint>

#include "common/asm_state.h"

inline constexpr int HEADER_SIZE = 64;

Status dir_romname(AsmState& s);
Status dir_manufacturer(AsmState& s);
Status dir_romcountry(AsmState& s);
Status dir_romid(AsmState& s);
// The 64 header bytes, big-endian.
std::array<uint8_t, HEADER_SIZE> header_bytes(const AsmState& s);
// Writes the header, when requested, and the body file into the image file,
// then deletes the body file. ST_OK or ST_FAIL.
Status finish_image(AsmState& s);
