// The options around a run: --help, --version, --symbols, --listing,
// --depfile and --checksum, their bad uses, and that they leave the image as
// it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "e2e/harness.h"
#include "support/checksum_reference.h"

using e2e::Case;

namespace {

const std::string USAGE =
    e2e::banner() + "\nSyntax: quillon (source.asm) [(dest.xxx)]" +
    "\nIf no target file is specified it will be named >rom.v64<\n";
const std::string PASSES = "\nPass1 ok!\nPass2 ok!\nPass3 ok!";

std::vector<Case> bad_use_cases() {
  const auto main = std::make_pair(std::string("main.asm"), std::string("nop\n"));
  return {
      {.name = "unknown option",
       .files = {main},
       .out = e2e::banner() + "\nUnknown option >--bogus<! quillon --help lists the options.\n",
       .status = 255,
       .image = {},
       .args = {"main.asm", "--bogus"}},
      {.name = "symbols without a file",
       .files = {main},
       .out = e2e::banner() + "\nOption --symbols needs a file name after it!\n",
       .status = 255,
       .image = {},
       .args = {"main.asm", "--symbols"}},
      {.name = "depfile at the end",
       .files = {main},
       .out = e2e::banner() + "\nOption --depfile needs a file name after it!\n",
       .status = 255,
       .image = {},
       .args = {"main.asm", "--depfile"}},
      {.name = "listing followed by another option",
       .files = {main},
       .out = e2e::banner() + "\nOption --listing needs a file name after it!\n",
       .status = 255,
       .image = {},
       .args = {"--listing", "--checksum", "main.asm"}},
      {.name = "include-dir without a directory",
       .files = {main},
       .out = e2e::banner() + "\nOption --include-dir needs a directory name after it!\n",
       .status = 255,
       .image = {},
       .args = {"main.asm", "--include-dir"}},
      {.name = "options are not arguments",
       .files = {main},
       .out = USAGE,
       .status = 255,
       .image = {},
       .args = {"--checksum"}},
      {.name = "three arguments besides options",
       .files = {main},
       .out = USAGE,
       .status = 255,
       .image = {},
       .args = {"main.asm", "--symbols", "s.txt", "a.v64", "b.v64"}},
      {.name = "version",
       .files = {},
       .out = e2e::banner() + "\nquillon v.991\n",
       .status = 0,
       .image = {},
       .args = {"--version"}},
      {.name = "checksum without header",
       .files = {main},
       .out = e2e::clean_run() +
              "\n--checksum needs a cartridge header: add .v64header to the source!"
              "\nBuild Aborted!\n",
       .status = 255,
       .image = {},
       .args = {"--checksum", "main.asm"}},
      {.name = "checksum on a short image",
       .files = {{"main.asm", ".v64header\nnop\n.wantsize $100FF0\n"}},
       .out = e2e::clean_run() +
              "\n--checksum needs an image of at least $101000 bytes, this one has 1052656:"
              " add .wantsize $101000 to the source!\nBuild Aborted!\n",
       .status = 255,
       .image = {},
       .args = {"main.asm", "--checksum"}},
      {.name = "symbol file in a missing directory",
       .files = {main},
       .out = e2e::heading("main.asm") + "\nSymbol File:     no/dir/s.txt" + PASSES +
              "\nCould not open >no/dir/s.txt< for writing!\nBuild Aborted!\n",
       .status = 255,
       .image = {},
       .args = {"main.asm", "--symbols", "no/dir/s.txt"}},
      {.name = "listing in a missing directory",
       .files = {main},
       .out = e2e::heading("main.asm") + "\nListing File:    no/dir/l.txt" + PASSES +
              "\nCould not open >no/dir/l.txt< for writing!\nBuild Aborted!\n",
       .status = 255,
       .image = {},
       .args = {"--listing", "no/dir/l.txt", "main.asm"}},
      {.name = "dependency file in a missing directory",
       .files = {main},
       .out = e2e::heading("main.asm") + "\nDepend File:     no/dir/m.d" + PASSES +
              "\nCould not open >no/dir/m.d< for writing!\nBuild Aborted!\n",
       .status = 255,
       .image = {},
       .args = {"main.asm", "--depfile", "no/dir/m.d"}},
  };
}

class BadUse : public testing::TestWithParam<Case> {};

TEST_P(BadUse, Runs) { e2e::check_case(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, BadUse, testing::ValuesIn(bad_use_cases()),
                         [](const auto& info) { return e2e::case_name(info.param); });

// The source named on the command line is not created, so --help must be answered before any
// attempt to open it.
TEST(Help, ShowsUsageAndEveryOption) {
  e2e::TempDir dir;
  auto run = e2e::run_quillon(dir, {"main.asm", "--help"});
  EXPECT_EQ(run.status, 0);
  // With a start position of 0, rfind can match only at the very beginning, so this tests a prefix
  // without searching the whole text.
  EXPECT_EQ(run.out.rfind(e2e::banner() + "\n\nUsage: quillon [options] source.asm [image]\n", 0), 0u)
      << run.out;
  for (const char* word : {"--checksum", "--symbols FILE", "--listing FILE", "--include-dir DIR",
                           "--depfile FILE",
                           "--help", "--version", ".wantsize", ".v64header", ".include"}) {
    EXPECT_NE(run.out.find(word), std::string::npos) << word;
  }
  EXPECT_EQ(run.out.back(), '\n');
  EXPECT_TRUE(dir.entries().empty());
}

const char* const PROGRAM =
    "NEG     equ -2\n"
    "        .org $400\n"
    "start:  addiu r8, r0, 3\n"
    "loop:   bne r8, r0, loop\n"
    "        nop\n"
    "data:   .include \"inc.asm\"\n"
    "        .block 10, $AA\n"
    "FOUR    equ $404\n"
    "last:   .byte 1\n";
const char* const INCLUDED = "inner:  .word $11223344\n        .byte \"ABC\" ; three\n";

TEST(SymbolFile, EveryLabelAndConstantByValue) {
  e2e::TempDir dir;
  dir.write("main.asm", PROGRAM);
  dir.write("inc.asm", INCLUDED);
  auto run = e2e::run_quillon(dir, {"main.asm", "--symbols", "game.sym"});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(dir.read("game.sym"),
            "00000400 start\n"
            "00000404 loop\n"
            "00000404 FOUR\n"
            "0000040C data\n"
            "0000040C inner\n"
            "0000041D last\n"
            "FFFFFFFE NEG\n");
}

TEST(Listing, EveryLineWithItsFileLocationAndBytes) {
  e2e::TempDir dir;
  dir.write("main.asm", PROGRAM);
  dir.write("inc.asm", INCLUDED);
  auto run = e2e::run_quillon(dir, {"--listing", "game.lst", "main.asm"});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(dir.read("game.lst"),
            "main.asm:1   00000000                     NEG     equ -2\n"
            "main.asm:2   00000000                             .org $400\n"
            "main.asm:3   00000400  24080003           start:  addiu r8, r0, 3\n"
            "main.asm:4   00000404  1500FFFF           loop:   bne r8, r0, loop\n"
            "main.asm:5   00000408  00000000                   nop\n"
            "main.asm:6   0000040C                     data: .include \"inc.asm\"\n"
            "inc.asm:1    0000040C  11223344           inner:  .word $11223344\n"
            "inc.asm:2    00000410  414243                     .byte \"ABC\" ; three\n"
            "main.asm:7   00000413  AAAAAAAA AAAAAAAA ... 10 bytes          .block 10, $AA\n"
            "main.asm:8   0000041D                     FOUR    equ $404\n"
            "main.asm:9   0000041D  01                 last:   .byte 1\n"
            "             0000041E  0000\n");
}

// The bytes of a listing are those of the source, whichever order the image
// is written in; and gathering them changes no byte of the image.
TEST(Listing, LeavesTheImageAsItWas) {
  e2e::TempDir dir;
  // The odd lengths make neighbouring statements share a byte pair: .byte 1 is at 0 and the block
  // begins at 1, d.bin covers 6 to 8 and .byte 2 is at 9. Mistakes in exchanging or gathering
  // bytes across such borders would show.
  dir.write("main.asm",
            ".changebytes\n.byte 1\n.block 5, $AA\n.file \"d.bin\"\n.byte 2\n.block 3, $BB\n"
            ".byte 3\n.hword $1234\n");
  dir.write("d.bin", "\x10\x20\x30");
  auto plain = e2e::run_quillon(dir, {"main.asm", "plain.v64"});
  auto listed = e2e::run_quillon(dir, {"main.asm", "listed.v64", "--listing", "l.txt"});
  ASSERT_EQ(plain.status, 0) << plain.out;
  ASSERT_EQ(listed.status, 0) << listed.out;
  EXPECT_EQ(e2e::hex(dir.read("listed.v64")), e2e::hex(dir.read("plain.v64")));
  const std::string listing = dir.read("l.txt");
  EXPECT_NE(listing.find("main.asm:4  00000006  102030"), std::string::npos) << listing;
  // The address is 1 + 5 + 3 + 1 + 3 + 1 = 14, or $E, and the bytes stand as written in the source
  // although the image has its pairs exchanged.
  EXPECT_NE(listing.find("main.asm:8  0000000E  1234"), std::string::npos) << listing;
}

TEST(FailedRun, WritesNoSymbolsNorListing) {
  e2e::TempDir dir;
  // The unknown word nopp makes the run fail after the label start is already known, so there
  // would be something to write.
  dir.write("main.asm", "start: nop\nnopp\n");
  auto run = e2e::run_quillon(
      dir, {"main.asm", "--symbols", "s.txt", "--listing", "l.txt", "--depfile", "m.d"});
  EXPECT_EQ(run.status, 255);
  EXPECT_FALSE(dir.exists("s.txt"));
  EXPECT_FALSE(dir.exists("l.txt"));
  EXPECT_FALSE(dir.exists("m.d"));
  EXPECT_FALSE(dir.exists("rom.v64"));
}

// A later output that cannot be written takes back the ones already made;
// a file the run has not come to is not touched.
TEST(FailedRun, RemovesOnlyWhatItWrote) {
  e2e::TempDir dir;
  dir.write("main.asm", "start: nop\n");
  dir.write("s.txt", "old");
  auto late = e2e::run_quillon(dir, {"main.asm", "--symbols", "s.txt", "--listing", "no/l.txt"});
  EXPECT_EQ(late.status, 255);
  // The old s.txt is gone too: it was overwritten before the listing failed, and the cleanup
  // deletes it without bringing the old text back.
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"main.asm"});

  // The run above removed s.txt, so it has to be made again.
  dir.write("s.txt", "old");
  // The source has no .v64header, so --checksum is refused before any output is opened, and the
  // old text must survive.
  auto refused = e2e::run_quillon(dir, {"main.asm", "--checksum", "--symbols", "s.txt"});
  EXPECT_EQ(refused.status, 255);
  EXPECT_EQ(dir.read("s.txt"), "old");
  EXPECT_FALSE(dir.exists("rom.v64"));
}

// ---- Checksum ----

std::string random_bytes(size_t size, uint32_t seed) {
  // The sequence of mt19937 is fixed by the C++ standard, so a seed gives the same bytes on every
  // platform. That keeps the checksums, and any failure, repeatable.
  std::mt19937 gen(seed);
  std::string bytes(size, '\0');
  // Only the low eight bits of each 32-bit draw are kept.
  for (auto& b : bytes) b = static_cast<char>(gen());
  return bytes;
}

// Converting to uint8_t works modulo 256, so bytes from 0x80 up keep their bit pattern even where
// char is signed.
std::vector<uint8_t> as_bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Leading zeros are kept: 0x0B050EE0 prints as 0B050EE0. The messages show eight digits, and
// expect_checksummed turns two of these words back into exactly eight bytes.
std::string hex_word(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", v);
  return text;
}

// A headed image of exactly $101000 bytes: the given boot code, then a
// mebibyte of random bytes.
struct ChecksumRun {
  std::string out;
  int status;
  // Empty if the run wrote no rom.v64.
  std::string image;      // with --checksum
  std::string unchecked;  // the same source without
};

// The sizes add up exactly: boot code of 0xFC0 bytes and a body of 0x100000 leave 0x40 of the
// 0x101000 for the header. A boot code of another length would move the body, and .wantsize would
// no longer match.
ChecksumRun run_checksum(const std::string& boot_code, bool exchanged) {
  e2e::TempDir dir;
  dir.write("boot.bin", boot_code);
  dir.write("body.bin", random_bytes(0x100000, 99));
  dir.write("main.asm", std::string(exchanged ? ".changebytes\n" : "") +
                            ".v64header\n.romname \"SUMS\"\n.file \"boot.bin\"\n"
                            ".file \"body.bin\"\n.wantsize $101000\n");
  // Written under its own name, because the second run uses the default rom.v64 and both images
  // are needed.
  auto unchecked = e2e::run_quillon(dir, {"main.asm", "plain.v64"});
  auto run = e2e::run_quillon(dir, {"main.asm", "--checksum"});
  // An ASSERT macro returns without a value and so cannot be used in a function that returns one;
  // the status of the checked run is passed on for the caller to assert.
  EXPECT_EQ(unchecked.status, 0) << unchecked.out;
  return {run.out, run.status, dir.exists("rom.v64") ? dir.read("rom.v64") : "",
          dir.read("plain.v64")};
}

// Applying it twice gives the input back, so it serves both to undo and to make the exchanged
// order. 12 34 56 becomes 34 12 56: an odd last byte stays, and i + 1 < size() also holds for an
// empty string, where size() - 1 would wrap around.
std::string swap_pairs(std::string bytes) {
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
  return bytes;
}

// The image carries the reference's words at 0x10 in its own byte order and
// is otherwise the image written without --checksum.
void expect_checksummed(const ChecksumRun& run, int chip, bool exchanged, const std::string& out) {
  // A failed ASSERT leaves only this function, and the loop of the calling test goes on with its
  // next case.
  ASSERT_EQ(run.status, 0) << run.out;
  ASSERT_EQ(run.image.size(), 0x101000u);
  // The reference takes the bytes in source order, so an exchanged image is turned back first.
  const std::string plain = exchanged ? swap_pairs(run.image) : run.image;
  const reference::Sums sums = reference::checksum(as_bytes(plain), chip);
  // Two words of eight digits make eight bytes, high byte first, the length replaced at 0x10
  // below.
  std::string words = e2e::unhex(hex_word(sums.first) + hex_word(sums.second));
  if (exchanged) words = swap_pairs(words);
  // Starting from the image made without --checksum means that a change to any other byte, such as
  // one in the header, fails the comparison.
  std::string expected = run.unchecked;
  expected.replace(0x10, 8, words);
  EXPECT_TRUE(run.image == expected) << "image differs from the unchecked one beyond its checksum";
  // The parameter out is the text expected between the header line and the checksum line: the note
  // on unknown boot code, or nothing.
  EXPECT_EQ(run.out, e2e::clean_run() + "\nBuilding Header......ok!" + out +
                         "\nChecksum (boot chip " + std::to_string(chip) + "): " +
                         hex_word(sums.first) + " " + hex_word(sums.second));
}

TEST(Checksum, UnknownBootCodeFallsBackTo6102) {
  const std::string boot = random_bytes(0xFC0, 5);
  const uint32_t crc = reference::crc32(as_bytes(boot).data(), boot.size());
  const std::string note =
      "\nBoot code not recognised (CRC32 " + hex_word(crc) + "): checksum made for boot chip 6102";
  for (bool exchanged : {false, true}) {
    SCOPED_TRACE(exchanged ? "byte-swapped" : "big-endian");
    expect_checksummed(run_checksum(boot, exchanged), 6102, exchanged, note);
  }
}

TEST(Checksum, BootChipFoundFromItsBootCode) {
  // Chip 6105 appears twice, the second time in exchanged order, so recognition is tested there as
  // well.
  const struct {
    int chip;
    uint32_t crc;
    bool exchanged;
  } cases[] = {
      {6101, 0x6170A4A1, false}, {6102, 0x90BB6CB5, false}, {6103, 0x0B050EE0, false},
      {6105, 0x98BC2C86, false}, {6106, 0xACC8580A, false}, {6105, 0x98BC2C86, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.chip) + (c.exchanged ? " exchanged" : " kept"));
    // The chip number is the seed, which gives each chip different filler bytes; both runs for
    // 6105 use the same ones.
    std::vector<uint8_t> code = as_bytes(random_bytes(0xFC0, static_cast<uint32_t>(c.chip)));
    // Changes the random bytes so that their CRC32 is the one in the table, so no real boot code
    // is needed. The chip must then be found by that CRC alone, and the empty text below says that
    // no fallback note may appear.
    reference::force_crc(code, c.crc);
    expect_checksummed(run_checksum(std::string(code.begin(), code.end()), c.exchanged), c.chip,
                       c.exchanged, "");
  }
}

}  // namespace
