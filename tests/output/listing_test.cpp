// The listing walker: which file and true line each row names, how marker
// bytes are told from text, and how a row shows its location and bytes.
#include "output/listing.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/listing_text.h"

namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

// Each row as its file:line and its source text, for listings whose rows
// hold no statement (the location and bytes columns are blank).
Rows places_and_text(const std::string& listing) {
  Rows rows;
  std::istringstream in(listing);
  std::string line;
  while (std::getline(in, line)) {
    size_t place_end = line.find(' ');
    size_t text = line.find_first_not_of(' ', place_end);
    rows.emplace_back(line.substr(0, place_end), text == std::string::npos ? "" : line.substr(text));
  }
  return rows;
}

Listing listing_of(std::string text, std::vector<std::string> includes) {
  Listing listing;
  listing.text = std::move(text);
  listing.include_names = std::move(includes);
  return listing;
}

struct WalkCase {
  std::string name;
  std::string text;
  std::vector<std::string> includes;
  Rows rows;
  // The offsets of the markers pass 1 spliced in; without them, every byte
  // of a marker's value outside comments and strings.
  std::optional<std::vector<uint64_t>> markers = std::nullopt;
};

class ListingWalk : public testing::TestWithParam<WalkCase> {};

TEST_P(ListingWalk, NamesTheTrueFileAndLine) {
  const WalkCase& c = GetParam();
  Listing listing = listing_of(c.text, c.includes);
  EXPECT_EQ(places_and_text(listing_text(listing, "main.asm", c.markers ? &*c.markers : nullptr)),
            c.rows);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListingWalk,
    testing::Values(
        // a.asm holds a1, x .include "b.asm" ; after b, a3 (no final line
        // feed); b.asm holds b1, b2. After b.asm ends, the rest of a.asm
        // keeps its own line numbers.
        WalkCase{"nested",
                 "start: nop\nlbl:\xC8" "a1\nx\xC9" "b1\nb2\x01 ; after b\na3\x01\nend\n",
                 {"a.asm", "b.asm"},
                 {{"main.asm:1", "start: nop"},
                  {"main.asm:2", "lbl: .include \"a.asm\""},
                  {"a.asm:1", "a1"},
                  {"a.asm:2", "x .include \"b.asm\""},
                  {"b.asm:1", "b1"},
                  {"b.asm:2", "b2"},
                  {"a.asm:2", "; after b"},
                  {"a.asm:3", "a3"},
                  {"main.asm:3", "end"}}},
        // A byte of a marker's value in a comment or a string is text.
        WalkCase{"marker value in comment and string",
                 "; \xC8\n.byte \"\xC8\"\n\xC8" "a1\n\x01\n",
                 {"a.asm"},
                 {{"main.asm:1", "; \xC8"},
                  {"main.asm:2", ".byte \"\xC8\""},
                  {"main.asm:3", ".include \"a.asm\""},
                  {"a.asm:1", "a1"}}},
        // An include file whose last line is a comment without a line feed
        // is given its line feed, and ends at its return marker.
        WalkCase{"include ending in a comment",
                 "\xC8nop ; c\n\x01\ntail\r\n\n",
                 {"a.asm"},
                 {{"main.asm:1", ".include \"a.asm\""},
                  {"a.asm:1", "nop ; c"},
                  {"main.asm:2", "tail"},
                  {"main.asm:3", ""}}},
        WalkCase{"last line without line feed", "a\nb", {}, {{"main.asm:1", "a"}, {"main.asm:2", "b"}}},
        // Bytes of a marker's value that pass 1 did not splice in are the
        // source's own, in words and comments too: a byte-order mark, a
        // Latin-1 letter, UTF-8 text.
        WalkCase{"bytes of marker values that are no markers",
                 "\xEF\xBB\xBFnop ; caf\xE9 \xE2\x80\x93\nx\xC8y \xC9\n\xC8" "a1\xC9\n\x01\x01 z\n",
                 {"a.asm"},
                 {{"main.asm:1", "\xEF\xBB\xBFnop ; caf\xE9 \xE2\x80\x93"},
                  {"main.asm:2", "x\xC8y \xC9"},
                  {"main.asm:3", ".include \"a.asm\""},
                  {"a.asm:1", "a1\xC9"},
                  {"main.asm:3", "\x01 z"}},
                 std::vector<uint64_t>{24, 29}}),
    [](const auto& info) {
      std::string name;
      for (char ch : info.param.name) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

TEST(ListingRows, ShowLocationAndBytes) {
  Listing listing = listing_of("x: .word 1\n\n.byte 1,2,3\n.block 20,7\n", {});
  const uint8_t word[4] = {0, 0, 0, 1};
  const uint8_t three[3] = {1, 2, 3};
  listing_statement(listing, 0, 0x400);  // the label
  listing_statement(listing, 3, 0x400);  // its .word on the same line
  listing_bytes(listing, word, 4);
  listing_statement(listing, 12, 0x404);
  listing_bytes(listing, three, 3);
  listing_statement(listing, 24, 0x407);
  listing_fill(listing, 7, 20);
  listing_statement(listing, LISTING_END, 0x41B);
  listing_fill(listing, 0, 1);
  EXPECT_EQ(listing_text(listing, "m.asm"),
            "m.asm:1  00000400  00000001           x: .word 1\n"
            "m.asm:2\n"
            "m.asm:3  00000404  010203             .byte 1,2,3\n"
            "m.asm:4  00000407  07070707 07070707 ... 20 bytes  .block 20,7\n"
            "         0000041B  00\n");
}

// The walks of a front end that reads its sources itself: statements found
// by where they stand in the text walked, several on a line merged, an
// include's rows after its line, a statement that stands outside the text
// on the row of the text's first line, and the image's location bits above
// 32 left out.
TEST(ListingRows, OfTheTextsAFrontEndWalked) {
  Listing listing;
  const std::string main_text = "a: .byte 1; .byte 2\n.include \"i.s\"\n\n";
  const std::string inner = "nop\n";
  const std::string elsewhere = "x";
  const uint8_t one = 1;
  const uint8_t two = 2;
  const uint8_t nop[4] = {0, 0, 0, 0};
  listing.source_begins("m.s", main_text);
  listing.statement_at(main_text.data(), 0x180000400);
  listing.bytes(&one, 1);
  listing.statement_at(main_text.data() + 12, 0x180000401);
  listing.bytes(&two, 1);
  listing.statement_at(main_text.data() + 20, 0x80000402);
  listing.source_begins("i.s", inner);
  listing.statement_at(elsewhere.data(), 0x80000402);
  listing.statement_at(inner.data(), 0x80000402);
  listing.bytes(nop, 4);
  listing.source_ends();
  listing.source_ends();
  EXPECT_EQ(listing_text(listing, "unused.asm"),
            "m.s:1  80000400  0102               a: .byte 1; .byte 2\n"
            "m.s:2  80000402                     .include \"i.s\"\n"
            "i.s:1  80000402  00000000           nop\n"
            "m.s:3\n");
  // The text is kept once for both walks of it.
  listing.source_begins("i.s", inner);
  listing.source_ends();
  EXPECT_EQ(listing.texts.size(), 2u);
}

}  // namespace
