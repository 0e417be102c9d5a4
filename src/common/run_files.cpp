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

// Where a file not yet made would be made: the identity of its directory
// and its name in it; false when the directory is not there.
bool place_of(const std::string& path, uint64_t& device, uint64_t& inode, std::string& name) {
  const size_t slash = path.find_last_of('/');
  const std::string directory =
      slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  name = slash == std::string::npos ? path : path.substr(slash + 1);
  return identify(directory, device, inode);
}

// True when two output paths would write the same ordinary file: one that
// exists under both, or one that neither names yet, made in the same
// directory under the same name. A device, such as /dev/null, may take
// several outputs.
bool same_output(const std::string& a, const std::string& b) {
  struct stat info_a;
  struct stat info_b;
  const bool exists_a = ::stat(a.c_str(), &info_a) == 0;
  const bool exists_b = ::stat(b.c_str(), &info_b) == 0;
  if (exists_a && exists_b) {
    return info_a.st_dev == info_b.st_dev && info_a.st_ino == info_b.st_ino &&
           S_ISREG(info_a.st_mode);
  }
  if (exists_a || exists_b) return false;
  uint64_t device_a, inode_a, device_b, inode_b;
  std::string name_a, name_b;
  return place_of(a, device_a, inode_a, name_a) && place_of(b, device_b, inode_b, name_b) &&
         device_a == device_b && inode_a == inode_b && name_a == name_b;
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

const std::string* output_named_twice(const std::vector<std::string>& paths) {
  for (size_t i = 1; i < paths.size(); ++i) {
    for (size_t j = 0; j < i; ++j) {
      if (same_output(paths[j], paths[i])) return &paths[i];
    }
  }
  return nullptr;
}
