// The header checksum: six 32-bit sums over the words of the first mebibyte
// after the boot code, started from a value that depends on the boot chip,
// and combined into two words in the way that chip's boot code expects.
#include "output/checksum.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>
#include <vector>

#include "common/files.h"

namespace {

// The CRC-32 of each common boot chip's boot code (image offsets 0x40 to
// 0xFFF) and the seed its checksum starts from.
struct BootChip {
  int chip;
  uint32_t boot_code_crc;
  uint32_t seed;
};

constexpr std::array<BootChip, 5> BOOT_CHIPS = {{
    {6101, 0x6170A4A1, 0xF8CA4DDC},
    {6102, 0x90BB6CB5, 0xF8CA4DDC},
    {6103, 0x0B050EE0, 0xA3886759},
    {6105, 0x98BC2C86, 0xDF26F436},
    {6106, 0xACC8580A, 0x1FEA617A},
}};

constexpr std::array<uint32_t, 256> CRC_TABLE = [] {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    table[n] = c;
  }
  return table;
}();

uint32_t read_be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]);
}

void write_be32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

// Exchanges the two bytes of every 16-bit unit, which turns the byte-swapped
// image order into big-endian order and back.
void exchange_pairs(uint8_t* bytes, size_t size) {
  for (size_t i = 0; i + 1 < size; i += 2) std::swap(bytes[i], bytes[i + 1]);
}

// Reads a whole file; false when it cannot be opened or read.
bool read_file(const std::string& path, std::vector<uint8_t>& bytes) {
  ReadStream in;
  if (!in.open(path)) return false;
  const std::optional<int64_t> size = file_size(path);
  if (!size) return false;
  bytes.resize(static_cast<size_t>(*size));
  return in.read(bytes.data(), bytes.size()) == bytes.size() && !in.failed();
}

}  // namespace

uint32_t crc32_of(const uint8_t* data, size_t size) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) c = (c >> 8) ^ CRC_TABLE[(c ^ data[i]) & 0xFF];
  return c ^ 0xFFFFFFFFu;
}

int boot_chip_for_crc(uint32_t crc) {
  for (const BootChip& b : BOOT_CHIPS) {
    if (b.boot_code_crc == crc) return b.chip;
  }
  return 0;
}

uint32_t checksum_seed(int chip) {
  for (const BootChip& b : BOOT_CHIPS) {
    if (b.chip == chip) return b.seed;
  }
  return checksum_seed(DEFAULT_BOOT_CHIP);
}

HeaderChecksum compute_checksum(const uint8_t* image, int chip) {
  const uint32_t seed = checksum_seed(chip);
  uint32_t t1 = seed, t2 = seed, t3 = seed, t4 = seed, t5 = seed, t6 = seed;
  for (uint32_t i = CHECKSUM_START; i < CHECKSUM_IMAGE_SIZE; i += 4) {
    const uint32_t d = read_be32(image + i);
    if (t6 + d < t6) ++t4;  // the carry out of t6
    t6 += d;
    t3 ^= d;
    const uint32_t r = std::rotl(d, static_cast<int>(d & 0x1F));
    t5 += r;
    t2 ^= t2 > d ? r : t6 ^ d;
    if (chip == 6105) {
      t1 += read_be32(image + BOOT_CODE_START + 0x710 + (i & 0xFF)) ^ d;
    } else {
      t1 += t5 ^ d;
    }
  }
  switch (chip) {
    case 6103:
      return {(t6 ^ t4) + t3, (t5 ^ t2) + t1};
    case 6106:
      return {t6 * t4 + t3, t5 * t2 + t1};
    default:
      return {t6 ^ t4 ^ t3, t5 ^ t2 ^ t1};
  }
}

std::string checksum_refusal(const AsmState& s, int64_t image_size) {
  if (!s.header.requested) {
    return "--checksum needs a cartridge header: add .v64header to the source!";
  }
  if (image_size < static_cast<int64_t>(CHECKSUM_IMAGE_SIZE)) {
    return "--checksum needs an image of at least $101000 bytes, this one has " +
           std::to_string(image_size) + ": add .wantsize $101000 to the source!";
  }
  return "";
}

Status fill_image_checksum(AsmState& s) {
  std::vector<uint8_t> image;
  if (!read_file(s.run.image_path, image) || image.size() < CHECKSUM_IMAGE_SIZE) {
    s.console.print("\nImage file >%s< could not be read back!", s.run.image_path.c_str());
    return ST_FAIL;
  }
  // The header went out in the order in force at the end of pass 3; a reader
  // of the image takes that order for the whole file.
  const bool swapped = !s.out.big_endian;
  std::vector<uint8_t> ordered(image.begin(), image.begin() + CHECKSUM_IMAGE_SIZE);
  if (swapped) exchange_pairs(ordered.data(), ordered.size());

  const uint32_t crc = crc32_of(ordered.data() + BOOT_CODE_START, CHECKSUM_START - BOOT_CODE_START);
  int chip = boot_chip_for_crc(crc);
  if (chip == 0) {
    chip = DEFAULT_BOOT_CHIP;
    s.console.print("\nBoot code not recognised (CRC32 %08X): checksum made for boot chip %d",
                    static_cast<unsigned>(crc), chip);
  }
  const HeaderChecksum sums = compute_checksum(ordered.data(), chip);
  uint8_t words[8];
  write_be32(words, sums.first);
  write_be32(words + 4, sums.second);
  if (swapped) exchange_pairs(words, sizeof words);
  std::copy(words, words + sizeof words, image.begin() + CHECKSUM_OFFSET);

  WriteStream out;
  if (!open_output(s, s.run.image_path, out)) return ST_FAIL;
  const bool written = out.write(image.data(), image.size());
  if (!out.close() || !written) {
    s.console.write("\nWrite Error!");
    return ST_FAIL;
  }
  s.console.print("\nChecksum (boot chip %d): %08X %08X", chip, static_cast<unsigned>(sums.first),
                  static_cast<unsigned>(sums.second));
  return ST_OK;
}
