#include "common/input_path.h"

#include <sys/stat.h>

namespace {

// True when something of that name exists (a link counts by its target).
bool exists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

// The name inside a directory; an empty directory is the current one.
std::string inside(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + '/' + name;
}

}  // namespace

std::string find_input(const AsmState& s, const std::string& name) {
  if (s.run.include_dirs.empty() || name.empty() || name.front() == '/' || exists(name))
    return name;
  for (const std::string& dir : s.run.include_dirs) {
    std::string path = inside(dir, name);
    if (exists(path)) return path;
  }
  return name;
}
