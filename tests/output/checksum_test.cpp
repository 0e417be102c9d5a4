// The header checksum against a reckoning written apart from it, for every
// boot chip's seed and combination, and the boot chip found from a CRC-32.
#include "output/checksum.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/checksum_reference.h"

namespace {

constexpr int CHIPS[] = {6101, 6102, 6103, 6105, 6106};

std::vector<uint8_t> random_image(uint32_t seed) {
  std::mt19937 gen(seed);
  std::vector<uint8_t> image(CHECKSUM_IMAGE_SIZE);
  for (auto& b : image) b = static_cast<uint8_t>(gen());
  return image;
}

TEST(Crc32, KnownValues) {
  const std::string check = "123456789";
  EXPECT_EQ(crc32_of(reinterpret_cast<const uint8_t*>(check.data()), check.size()), 0xCBF43926u);
  EXPECT_EQ(crc32_of(nullptr, 0), 0u);
  const auto image = random_image(7);
  EXPECT_EQ(crc32_of(image.data(), 4032), reference::crc32(image.data(), 4032));
}

TEST(BootChip, FoundFromTheCrcOfItsBootCode) {
  const struct {
    uint32_t crc;
    int chip;
  } cases[] = {
      {0x6170A4A1, 6101}, {0x90BB6CB5, 6102}, {0x0B050EE0, 6103}, {0x98BC2C86, 6105},
      {0xACC8580A, 6106}, {0x00000000, 0},    {0x90BB6CB4, 0},    {0xFFFFFFFF, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(boot_chip_for_crc(c.crc), c.chip) << std::hex << c.crc;
}

TEST(BootChip, SeedOfEachChip) {
  for (int chip : CHIPS) EXPECT_EQ(checksum_seed(chip), reference::seed(chip)) << chip;
}

// Random words reach every rotation, carry and comparison; an empty image
// and one of FF bytes are the extremes of the carry and of a rotation by 0
// and by 31.
TEST(HeaderChecksum, AgreesWithTheReferenceForEveryChip) {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> images = {
      {"random 1", random_image(1)},
      {"random 2", random_image(2)},
      {"zero", std::vector<uint8_t>(CHECKSUM_IMAGE_SIZE, 0)},
      {"FF", std::vector<uint8_t>(CHECKSUM_IMAGE_SIZE, 0xFF)},
  };
  for (const auto& [name, image] : images) {
    for (int chip : CHIPS) {
      const HeaderChecksum got = compute_checksum(image.data(), chip);
      const reference::Sums want = reference::checksum(image, chip);
      EXPECT_EQ(got.first, want.first) << name << " " << chip;
      EXPECT_EQ(got.second, want.second) << name << " " << chip;
    }
  }
}

}  // namespace
