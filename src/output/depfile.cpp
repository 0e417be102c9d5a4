#include "output/depfile.h"

#include "common/files.h"

std::string make_escaped(std::string_view name) {
  std::string escaped;
  escaped.reserve(name.size());
  for (char c : name) {
    switch (c) {
      case ' ':
      case '\t':
      case '#':
      case ':':
        escaped += '\\';
        escaped += c;
        break;
      case '$':
        escaped += "$$";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::string depfile_text(const std::string& target, const std::vector<InputFile>& inputs) {
  std::string text = make_escaped(target) + ":";
  // Gathered apart because the first rule's line is still growing: a.asm and b.inc give "rom.v64:
  // a.asm b.inc", then "a.asm:" and "b.inc:".
  std::string empty_rules;
  for (const InputFile& input : inputs) {
    const std::string name = make_escaped(input.path);
    text += " " + name;
    empty_rules += name + ":\n";
  }
  return text + "\n" + empty_rules;
}

Status write_depfile(AsmState& s, const std::string& path) {
  return write_output_text(s, path, depfile_text(s.run.image_path, s.files.inputs));
}
