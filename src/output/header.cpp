// The cartridge header: its four value directives and the writing of the
// image file, header first, then the body.
#include "output/header.h"

#include <cstring>

#include "common/files.h"
#include "output/stream.h"
#include "source/scanner.h"

namespace {

// The texts and the field of one header directive.
struct HeaderField {
  const char* warning;
  const char* invalid;
  const char* too_long;
  size_t longest;
};

const HeaderField ROM_NAME = {
    "Warning: .romname without header declaration in line %ld! No Header written!",
    "Invalid RomName in line %ld!", "RomName too long in line %ld!", ROM_NAME_SIZE};
const HeaderField MANUFACTURER = {
    "Warning: .manufacturer without header declaration in line %ld! No Header written!",
    "Invalid Manufacturer ID in line %ld!", "Manufacturer ID too long in line %ld!", 1};
const HeaderField COUNTRY = {
    "Warning: .romcountry without header declaration in line %ld! No Header written!",
    "Invalid Country ID in line %ld!", "Country ID too long in line %ld!", 1};
const HeaderField ROM_ID = {
    "Warning: .romid without header declaration in line %ld! No Header written!",
    "Invalid RomId in line %ld!", "RomId too long in line %ld!", 2};

// Reads and checks the value of a header directive; the value is left in
// s.scan.token. ST_OK, or ST_FAIL after a diagnostic.
Status read_value(AsmState& s, const HeaderField& field) {
  if (!s.header.requested) {
    diagnose(s, field.warning, static_cast<long>(s.scan.line_number));
  }
  Token token = next_token(s, s.scan.token);
  if (token != TK_WORD && token != TK_STRING) {
    return diagnose(s, field.invalid, static_cast<long>(statement_line(s, token)));
  }
  if (std::strlen(s.scan.token) > field.longest)
    return diagnose(s, field.too_long, static_cast<long>(s.scan.line_number));
  return ST_OK;
}

// The statement ends after its value, or it fails.
Status end_of_statement(AsmState& s) {
  char rest[TOKEN_SIZE];
  Token token = next_token(s, rest);
  if (token == TK_EOL || token == TK_EOF) return ST_OK;
  return diagnose(s, "Error in line %ld : Too much parameters!",
                  static_cast<long>(s.scan.line_number));
}

// Copies the body file into the image; false when a byte could not be
// read or written.
bool copy_body(ReadStream& body, WriteStream& image) {
  uint8_t block[1 << 14];
  for (;;) {
    size_t n = body.read(block, sizeof block);
    if (n == 0) return !body.failed();
    if (!image.write(block, n)) return false;
  }
}

}  // namespace

Status dir_romname(AsmState& s) {
  if (read_value(s, ROM_NAME) == ST_FAIL) return ST_FAIL;
  s.header.rom_name.fill(0);
  std::memcpy(s.header.rom_name.data(), s.scan.token, std::strlen(s.scan.token));
  return end_of_statement(s);
}

Status dir_manufacturer(AsmState& s) {
  if (read_value(s, MANUFACTURER) == ST_FAIL) return ST_FAIL;
  s.header.manufacturer_id = static_cast<uint8_t>(s.scan.token[0]);
  return end_of_statement(s);
}

Status dir_romcountry(AsmState& s) {
  if (read_value(s, COUNTRY) == ST_FAIL) return ST_FAIL;
  s.header.country_id = static_cast<uint8_t>(s.scan.token[0]);
  return end_of_statement(s);
}

Status dir_romid(AsmState& s) {
  if (read_value(s, ROM_ID) == ST_FAIL) return ST_FAIL;
  s.header.rom_id = {static_cast<uint8_t>(s.scan.token[0]), static_cast<uint8_t>(s.scan.token[1])};
  return end_of_statement(s);
}

std::array<uint8_t, HEADER_SIZE> header_bytes(const AsmState& s) {
  std::array<uint8_t, HEADER_SIZE> h = {
      0x80, 0x37, 0x12, 0x40,  // format word
      0x00, 0x00, 0x00, 0x0F,  // clock rate
      0x80, 0x00, 0x04, 0x00,  // boot address
      0x00, 0x00, 0x14, 0x43,  // release
      0xFF, 0xFF, 0xFF, 0xFF,  // checksums, not computed
      0xFF, 0xFF, 0xFF, 0xFF,
  };
  std::memcpy(&h[0x20], s.header.rom_name.data(), ROM_NAME_SIZE);
  h[0x3B] = s.header.manufacturer_id;
  h[0x3C] = s.header.rom_id[0];
  h[0x3D] = s.header.rom_id[1];
  h[0x3E] = s.header.country_id;
  return h;
}

Status finish_image(AsmState& s) {
  s.out.have_pending_byte = false;
  ReadStream body;
  if (!body.open(s.run.body_path)) return ST_FAIL;
  // An image path that names the body file would empty the body before it
  // is copied; such an image cannot be created.
  if (same_file(s.run.image_path, s.run.body_path)) return ST_FAIL;
  // A rebuilt image is written over the last one, which the system may
  // still be saving, rather than emptied first, which would wait for that.
  WriteStream image;
  if (!image.open_over(s.run.image_path)) return ST_FAIL;
  note_output(s.files, s.run.image_path);
  if (s.header.requested) {
    s.console.write("\nBuilding Header...");
    for (uint8_t byte : header_bytes(s)) {
      if (write_header_byte(s, byte, image) == ST_FAIL) return ST_FAIL;
    }
    s.console.write("...ok!");
  }
  const bool copied = copy_body(body, image);
  body.close();
  // A failed write may surface only when the buffer is written out.
  const bool closed = image.close();
  if (!copied || !closed) {
    if (!body.failed()) s.console.write("\nWrite Error!");
    return ST_FAIL;
  }
  delete_file(s.run.body_path);
  return ST_OK;
}
