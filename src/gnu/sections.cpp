#include "gnu/sections.h"

#include <algorithm>
#include <string_view>

namespace gnu {

namespace {

bool has_prefix(std::string_view name, std::string_view prefix) {
  return name.substr(0, prefix.size()) == prefix;
}

// A name and its dotted family: ".text" and ".text.*".
bool in_family(std::string_view name, std::string_view base) {
  return name == base || (has_prefix(name, base) && name.size() > base.size() &&
                          name[base.size()] == '.');
}

uint64_t align_up(uint64_t v, uint64_t a) { return (v + a - 1) / a * a; }

}  // namespace

void flags_from_name(Section& section) {
  const std::string_view n = section.name;
  section.allocated = has_prefix(n, ".text") || has_prefix(n, ".rodata") ||
                      has_prefix(n, ".data") || has_prefix(n, ".bss");
  section.code = has_prefix(n, ".text");
  section.nobits = has_prefix(n, ".bss");
}

int section_group(const Section& s) {
  if (!s.allocated) return -1;
  if (in_family(s.name, ".text")) return 0;
  if (in_family(s.name, ".rodata")) return 1;
  if (in_family(s.name, ".data")) return 2;
  if (in_family(s.name, ".bss")) return 4;
  if (s.nobits) return 4;
  return 3;
}

uint64_t lay_out(std::vector<Section>& sections, uint64_t origin) {
  for (Section& s : sections) s.size = align_up(s.size, s.code ? s.align : std::min<uint64_t>(s.align, 16));
  // Each group in order: its first-named section (".text"), then the rest by name.
  std::vector<std::vector<Section*>> groups(5);
  for (Section& s : sections) {
    const int g = section_group(s);
    if (g >= 0) groups[static_cast<size_t>(g)].push_back(&s);
  }
  static constexpr std::string_view FIRST[5] = {".text", ".rodata", ".data", "", ".bss"};
  for (size_t g = 0; g < groups.size(); ++g) {
    std::sort(groups[g].begin(), groups[g].end(), [&](const Section* a, const Section* b) {
      const bool a_first = a->name == FIRST[g];
      const bool b_first = b->name == FIRST[g];
      if (a_first != b_first) return a_first;
      return a->name < b->name;
    });
  }
  uint64_t address = origin;
  uint64_t end = origin;
  for (size_t g = 0; g < groups.size(); ++g) {
    std::vector<Section*>& group = groups[g];
    if (group.empty()) continue;
    const bool has_bytes =
        std::any_of(group.begin(), group.end(), [](const Section* s) { return s->size > 0; });
    uint64_t most = 1;
    for (const Section* s : group) most = std::max(most, s->align);
    if (g > 0 && !has_bytes) {
      // ld leaves the group out; its labels take the counter aligned as
      // the group's output section would start, and the counter stays.
      for (Section* s : group) {
        s->address = align_up(address, most);
        s->placed = true;
      }
      continue;
    }
    if (g > 0) address = align_up(address, most);
    for (Section* s : group) {
      address = align_up(address, s->align);
      s->address = address;
      s->placed = true;
      address += s->size;
    }
    if (g != 4) end = address;
  }
  return end;
}

uint64_t image_start(const std::vector<Section>& sections, uint64_t origin, uint64_t end) {
  uint64_t start = end;
  for (const Section& s : sections) {
    if (!s.placed || s.nobits) continue;
    // The .text group's output section starts at the origin and holds the
    // padding before an aligned section of it, empty or not.
    if (section_group(s) == 0 && s.address + s.size > origin) return origin;
    if (s.size > 0 && s.address < start) start = s.address;
  }
  return start;
}

uint64_t nop16_in_gap(uint64_t at, uint64_t gap) {
  if (gap > 0 && (at & 1) != 0) {
    ++at;
    --gap;
  }
  return gap >= 2 && (at & 3) == 2 ? at : NO_NOP16;
}

void pad_to_size(Section& section) {
  const uint64_t at = section.bytes.size();
  if (at >= section.size) return;
  section.bytes.resize(section.size, 0);
  if (!section.code || !section.nop16_gaps) return;
  const uint64_t nop = nop16_in_gap(at, section.size - at);
  if (nop == NO_NOP16) return;
  section.bytes[nop] = 0x0C;
}

}  // namespace gnu
