// The two checksum words of the cartridge header, as the console's boot code
// computes them over the first mebibyte after the boot code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/asm_state.h"

inline constexpr uint32_t CHECKSUM_START = 0x1000;
inline constexpr uint32_t CHECKSUM_LENGTH = 0x100000;
inline constexpr uint32_t CHECKSUM_IMAGE_SIZE = CHECKSUM_START + CHECKSUM_LENGTH;
inline constexpr uint32_t BOOT_CODE_START = 0x40;
inline constexpr uint32_t CHECKSUM_OFFSET = 0x10;
inline constexpr int DEFAULT_BOOT_CHIP = 6102;

// The reflected CRC-32 of zlib and most archivers.
uint32_t crc32_of(const uint8_t* data, size_t size);
// The boot chip (6101, 6102, 6103, 6105 or 6106) whose boot code has this
// CRC-32, or 0 when none has.
int boot_chip_for_crc(uint32_t crc);
// The value all six sums start from for a boot chip.
uint32_t checksum_seed(int chip);

struct HeaderChecksum {
  uint32_t first = 0;
  uint32_t second = 0;
};

// The checksum words for a boot chip; `image` holds at least
// CHECKSUM_IMAGE_SIZE bytes in big-endian order.
HeaderChecksum compute_checksum(const uint8_t* image, int chip);

// Empty when --checksum can work on an image of this size with this run's
// header, else the sentence that says what is missing and how to add it.
std::string checksum_refusal(const AsmState& s, int64_t image_size);

// Reads the finished image, fills its checksum words in the image's byte
// order and writes it again, printing the chip and the words. ST_OK, or
// ST_FAIL after a message.
Status fill_image_checksum(AsmState& s);
