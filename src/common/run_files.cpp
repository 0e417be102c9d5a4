#include "common/run_files.h"

#include <sys/stat.h>

#include <algorithm>

namespace {

// The identity of the file at path; false when there is no such file.
bool identify(const std::string& path, uint64_t& device, uint64_t& inode) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return false;
  device = static_cast<uint64_t>(info.st_dev);
  inode = static_cast<uint64_t>(info.st_ino);
  return true;
}

}  // namespace

void note_input(RunFiles& files, const std::string& path) {
  auto same_path = [&path](const InputFile& input) { return input.path == path; };
  if (std::any_of(files.inputs.begin(), files.inputs.end(), same_path)) return;
  InputFile input{.path = path};
  input.identified = identify(path, input.device, input.inode);
  files.inputs.push_back(std::move(input));
}

void note_output(RunFiles& files, const std::string& path) {
  if (std::find(files.outputs.begin(), files.outputs.end(), path) == files.outputs.end()) {
    files.outputs.push_back(path);
  }
}

const std::string* output_naming_input(const RunFiles& files, const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    uint64_t device;
    uint64_t inode;
    if (!identify(path, device, inode)) continue;
    for (const InputFile& input : files.inputs) {
      const bool same = input.identified ? input.device == device && input.inode == inode
                                         : input.path == path;
      if (same) return &path;
    }
  }
  return nullptr;
}
