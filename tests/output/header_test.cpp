#include "output/header.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One header directive with the rest of its line under the cursor (the
// pass loop has read the keyword).
struct DirectiveCase {
  const char* name;
  Status (*handler)(AsmState&);
  std::string text;
  // Sets header_requested before the call. Without it a handler warns but still parses its
  // operand, so a missing operand fails after the warning.
  bool header;
  Status result;  // ST_FAIL, or anything else for success
  // The whole console text, compared exactly; an empty string means the handler must stay silent.
  std::string out;
  // Counting starts at 1. It is 2 where the handler consumed the line feed, and 1 where it stopped
  // before it or the text had none.
  int cursor_line;  // line_number after the handler
};

// Every message starts on a new line with the source name, so a case expecting two messages joins
// two of these.
const std::string P = "\ntest.asm: ";

const DirectiveCase DIRECTIVES[] = {
    {"name word", dir_romname, " GAME\nnop", true, ST_OK, "", 2},
    {"name string with blank", dir_romname, " \"MY GAME\" ; the title\n", true, ST_OK, "", 2},
    {"name of twenty", dir_romname, " ABCDEFGHIJKLMNOPQRST\n", true, ST_OK, "", 2},
    {"name of twenty-one", dir_romname, " ABCDEFGHIJKLMNOPQRSTU\n", true, ST_FAIL,
     P + "RomName too long in line 1!", 1},
    {"name missing", dir_romname, "   \n", true, ST_FAIL, P + "Invalid RomName in line 1!", 2},
    {"name missing after a comment", dir_romname, " ; none\n", true, ST_FAIL,
     P + "Invalid RomName in line 1!", 2},
    {"name at the end of the text", dir_romname, "", true, ST_FAIL,
     P + "Invalid RomName in line 1!", 1},
    {"name unterminated", dir_romname, " \"GAME\n", true, ST_FAIL,
     P + "Newline in constant in line 1!" + P + "Invalid RomName in line 1!", 1},
    {"name twice", dir_romname, " \"A\" \"B\"\n", true, ST_FAIL,
     P + "Error in line 1 : Too much parameters!", 1},
    {"name without header", dir_romname, " GAME", false, ST_OK,
     P + "Warning: .romname without header declaration in line 1! No Header written!", 1},
    {"manufacturer", dir_manufacturer, " N\n", true, ST_OK, "", 2},
    {"manufacturer of two", dir_manufacturer, " NX\n", true, ST_FAIL,
     P + "Manufacturer ID too long in line 1!", 1},
    {"manufacturer missing", dir_manufacturer, "\n", true, ST_FAIL,
     P + "Invalid Manufacturer ID in line 1!", 2},
    {"manufacturer without header", dir_manufacturer, " N\n", false, ST_OK,
     P + "Warning: .manufacturer without header declaration in line 1! No Header written!", 2},
    {"country", dir_romcountry, " \"E\"\n", true, ST_OK, "", 2},
    {"country of two", dir_romcountry, " EU\n", true, ST_FAIL,
     P + "Country ID too long in line 1!", 1},
    {"country missing", dir_romcountry, "\n", true, ST_FAIL, P + "Invalid Country ID in line 1!",
     2},
    {"country without header", dir_romcountry, " E", false, ST_OK,
     P + "Warning: .romcountry without header declaration in line 1! No Header written!", 1},
    {"id", dir_romid, " QZ\n", true, ST_OK, "", 2},
    {"id of three", dir_romid, " QZX\n", true, ST_FAIL, P + "RomId too long in line 1!", 1},
    {"id missing", dir_romid, "\n", true, ST_FAIL, P + "Invalid RomId in line 1!", 2},
    {"id and more", dir_romid, " QZ nop\n", true, ST_FAIL,
     P + "Error in line 1 : Too much parameters!", 1},
    {"id without header and missing", dir_romid, "\n", false, ST_FAIL,
     P + "Warning: .romid without header declaration in line 1! No Header written!" + P +
         "Invalid RomId in line 1!",
     2},
};

TEST(HeaderDirective, MessagesAndResults) {
  for (const auto& c : DIRECTIVES) {
    SCOPED_TRACE(c.name);
    TestState t(c.text);
    t.s.header.requested = c.header;
    Status st = c.handler(t.s);
    if (c.result == ST_FAIL) {
      EXPECT_EQ(st, ST_FAIL);
    } else {
      EXPECT_NE(st, ST_FAIL);
    }
    EXPECT_EQ(t.out(), c.out);
    EXPECT_EQ(t.s.scan.line_number, c.cursor_line);
  }
}

TEST(HeaderDirective, MessagesNameTheDirectivesLine) {
  const struct {
    Status (*handler)(AsmState&);
    const char* text;
    const char* out;
  } cases[] = {
      {dir_romname, "\n", "Invalid RomName in line 4!"},
      {dir_romname, " ABCDEFGHIJKLMNOPQRSTUV\n", "RomName too long in line 4!"},
      {dir_romcountry, " E F\n", "Error in line 4 : Too much parameters!"},
      {dir_manufacturer, "", "Invalid Manufacturer ID in line 4!"},
  };
  for (const auto& c : cases) {
    TestState t(c.text);
    t.s.scan.line_number = 4;
    t.s.header.requested = true;
    EXPECT_EQ(c.handler(t.s), ST_FAIL);
    EXPECT_EQ(t.out(), P + c.out);
  }
}

TEST(HeaderDirective, StoresValues) {
  TestState t;
  t.s.header.requested = true;
  t.load(" \"MY GAME\"\n");
  ASSERT_NE(dir_romname(t.s), ST_FAIL);
  t.load(" A\n");
  ASSERT_NE(dir_romid(t.s), ST_FAIL);
  t.load(" N\n");
  ASSERT_NE(dir_manufacturer(t.s), ST_FAIL);
  t.load(" E\n");
  ASSERT_NE(dir_romcountry(t.s), ST_FAIL);
  auto h = header_bytes(t.s);
  EXPECT_EQ(Bytes(h.begin() + 0x20, h.begin() + 0x34),
            (Bytes{'M', 'Y', ' ', 'G', 'A', 'M', 'E', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Bytes(h.begin() + 0x3B, h.end()), (Bytes{'N', 'A', 0, 'E', 0}));

  // A later value replaces the earlier one whole; a refused value keeps it.
  t.load(" QZ\n");
  ASSERT_NE(dir_romid(t.s), ST_FAIL);
  t.load(" XYZ\n");
  ASSERT_EQ(dir_romid(t.s), ST_FAIL);
  t.load(" B\n");
  ASSERT_NE(dir_romname(t.s), ST_FAIL);
  t.load(" ABCDEFGHIJKLMNOPQRSTUVW\n");
  ASSERT_EQ(dir_romname(t.s), ST_FAIL);
  h = header_bytes(t.s);
  EXPECT_EQ(h[0x20], 'B');
  EXPECT_EQ(h[0x21], 0);
  EXPECT_EQ(h[0x3C], 'Q');
  EXPECT_EQ(h[0x3D], 'Z');

  // A value that fails for a further token stays stored.
  t.load(" \"C\" \"D\"\n");
  ASSERT_EQ(dir_romname(t.s), ST_FAIL);
  EXPECT_EQ(header_bytes(t.s)[0x20], 'C');
}

TEST(HeaderDirective, NameOfTwentyFillsTheField) {
  TestState t(" ABCDEFGHIJKLMNOPQRST");
  t.s.header.requested = true;
  ASSERT_NE(dir_romname(t.s), ST_FAIL);
  auto h = header_bytes(t.s);
  EXPECT_EQ(std::string(h.begin() + 0x20, h.begin() + 0x34), "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(h[0x34], 0);
}

TEST(HeaderBytes, FixedLayoutWithEmptyFields) {
  TestState t;
  Bytes expected = {0x80, 0x37, 0x12, 0x40, 0x00, 0x00, 0x00, 0x0F, 0x80, 0x00, 0x04,
                    0x00, 0x00, 0x00, 0x14, 0x43, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                    0xFF, 0xFF};
  // The list gives the first 24 bytes; the remaining 40, including all the directive fields, are
  // zero in a fresh state.
  expected.resize(HEADER_SIZE, 0);
  auto h = header_bytes(t.s);
  EXPECT_EQ(Bytes(h.begin(), h.end()), expected);
}

// finish_image over files in a directory of the test's own.
class Finish : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::path(testing::TempDir()) /
           ("finish_" + std::to_string(::getpid()) + "_" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    t.s.run.body_path = (dir_ / "body").string();
    t.s.run.image_path = (dir_ / "image").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  void write_body(const Bytes& bytes) {
    std::ofstream out(t.s.run.body_path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  Bytes image() {
    std::ifstream in(t.s.run.image_path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  TestState t;
  std::filesystem::path dir_;
};

TEST_F(Finish, WithoutHeaderTheImageIsTheBody) {
  Bytes body(70000);
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(i * 7);
  write_body(body);
  t.s.out.big_endian = false;
  ASSERT_EQ(finish_image(t.s), ST_OK);
  EXPECT_EQ(t.out(), "");
  EXPECT_EQ(image(), body);
  EXPECT_FALSE(std::filesystem::exists(t.s.run.body_path));
}

TEST_F(Finish, HeaderInEitherOrderThenTheBody) {
  const Bytes body = {1, 2, 3};
  t.s.header.requested = true;
  t.s.header.rom_name = {'M', 'Y', ' ', 'G', 'A', 'M', 'E'};
  t.s.header.manufacturer_id = 'N';
  t.s.header.rom_id = {'Q', 'Z'};
  t.s.header.country_id = 'E';
  for (int16_t keep : {1, 0}) {
    SCOPED_TRACE(keep);
    t.s.console.clear_captured();
    write_body(body);
    t.s.out.big_endian = keep;
    // A byte left pending from the body does not shift the header.
    t.s.out.have_pending_byte = true;
    t.s.out.pending_byte = 0x99;
    ASSERT_EQ(finish_image(t.s), ST_OK);
    EXPECT_EQ(t.out(), "\nBuilding Header......ok!");
    Bytes img = image();
    ASSERT_EQ(img.size(), HEADER_SIZE + body.size());
    Bytes head(img.begin(), img.begin() + 16);
    Bytes tail(img.begin() + 0x20, img.begin() + 0x24);
    Bytes ids(img.begin() + 0x3A, img.begin() + 0x40);
    if (keep) {
      EXPECT_EQ(head, (Bytes{0x80, 0x37, 0x12, 0x40, 0x00, 0x00, 0x00, 0x0F, 0x80, 0x00, 0x04,
                             0x00, 0x00, 0x00, 0x14, 0x43}));
      EXPECT_EQ(tail, (Bytes{'M', 'Y', ' ', 'G'}));
      EXPECT_EQ(ids, (Bytes{0, 'N', 'Q', 'Z', 'E', 0}));
    } else {
      EXPECT_EQ(head, (Bytes{0x37, 0x80, 0x40, 0x12, 0x00, 0x00, 0x0F, 0x00, 0x00, 0x80, 0x00,
                             0x04, 0x00, 0x00, 0x43, 0x14}));
      EXPECT_EQ(tail, (Bytes{'Y', 'M', 'G', ' '}));
      EXPECT_EQ(ids, (Bytes{'N', 0, 'Z', 'Q', 0, 'E'}));
    }
    EXPECT_EQ(Bytes(img.begin() + HEADER_SIZE, img.end()), body);
    EXPECT_FALSE(t.s.out.have_pending_byte);
  }
}

TEST_F(Finish, OpeningFailuresPrintNothing) {
  // No body file: no image is created.
  EXPECT_EQ(finish_image(t.s), ST_FAIL);
  EXPECT_FALSE(std::filesystem::exists(t.s.run.image_path));
  // An image that cannot be created leaves the body.
  write_body({1});
  t.s.run.image_path = (dir_ / "missing" / "image").string();
  EXPECT_EQ(finish_image(t.s), ST_FAIL);
  EXPECT_TRUE(std::filesystem::exists(t.s.run.body_path));
  // A directory is no body file.
  t.s.run.body_path = dir_.string();
  t.s.run.image_path = (dir_ / "image").string();
  EXPECT_EQ(finish_image(t.s), ST_FAIL);
  EXPECT_EQ(t.out(), "");
}

TEST_F(Finish, FullDeviceIsAWriteError) {
  for (bool header : {true, false}) {
    for (size_t size : {size_t{0}, size_t{10}, size_t{200000}}) {
      SCOPED_TRACE(testing::Message() << "header " << header << " body " << size);
      t.s.console.clear_captured();
      write_body(Bytes(size, 0x5A));
      t.s.header.requested = header;
      t.s.run.image_path = "/dev/full";
      if (!header && size == 0) {
        // Nothing to write, so nothing can fail.
        EXPECT_EQ(finish_image(t.s), ST_OK);
        continue;
      }
      EXPECT_EQ(finish_image(t.s), ST_FAIL);
      const std::string building = header ? "\nBuilding Header......ok!" : "";
      EXPECT_EQ(t.out(), building + "\nWrite Error!");
    }
  }
}

}  // namespace
