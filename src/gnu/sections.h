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
// Pads each section's size to min(its alignment, 16) and gives every
// placed section its address, from `origin`; returns where the image's
// bytes end (the end of the last group before .bss that holds a byte).
uint64_t lay_out(std::vector<Section>& sections, uint64_t origin);

}  // namespace gnu
