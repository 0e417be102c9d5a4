// The sections of a GNU-syntax program and where the fixed section script
// places them: .text and .text.*, .rodata and .rodata.*, .data and .data.*,
// every other allocated section by name, then .bss and .bss.* outside the
// image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gnu {

struct Section {
  std::string name;
  bool allocated = true;  // the "a" flag, given or implied by the name
  bool nobits = false;    // .bss and .bss.*: no bytes in the image
  bool code = false;      // .text, .text.* and sections with the "x" flag
  uint64_t align = 1;     // the largest alignment recorded, a power of two
  uint64_t size = 0;      // the location counter at the end of pass 1
  // A gap of two or three bytes in this code section takes a 16-bit nop
  // (0x0C00): what the section's last .align or automatic alignment
  // decided, which its next instruction undoes.
  bool nop16_gaps = false;
  std::vector<uint8_t> bytes;  // pass 2's bytes
  // Set by lay_out.
  uint64_t address = 0;
  bool placed = false;    // in the image's address space (allocated)
};

// The flags a section takes from its name alone when .section gives none.
void flags_from_name(Section& section);
// The group of the script that takes the section, 0..4, or -1 for a
// section that is not placed.
int section_group(const Section& section);
// Pads each section's size to its alignment (a code section's) or to
// min(its alignment, 16) (any other's) and gives every placed section its
// address, from `origin`; returns where the image's bytes end (the end of
// the last group before .bss that holds a byte).
uint64_t lay_out(std::vector<Section>& sections, uint64_t origin);
// Where the image's bytes start once laid out (objcopy's first byte): the
// origin when the .text group reaches past it (its padding included), else
// the address of the first section that holds a byte; `end` when none does.
uint64_t image_start(const std::vector<Section>& sections, uint64_t origin, uint64_t end);
// Where a gap of `gap` bytes at offset `at` of a code section whose gaps
// take a 16-bit nop has it: a zero byte first to an even offset, then the
// nop if that offset is 2 mod 4 and two bytes remain; NO_NOP16 for none.
// The rest of the gap is zeros.
constexpr uint64_t NO_NOP16 = UINT64_MAX;
uint64_t nop16_in_gap(uint64_t at, uint64_t gap);
// The bytes that pad a section from what pass 2 wrote to its size.
void pad_to_size(Section& section);

}  // namespace gnu
