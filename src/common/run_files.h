// The files a run has read and the outputs it has opened: no output may be
// written over an input, a failed run removes the outputs it opened, and the
// dependency file lists the inputs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A file the run has read, by the path it was opened under and by its
// identity on disk, which links share.
struct InputFile {
  std::string path;
  bool identified = false;  // device and inode are known
  uint64_t device = 0;
  uint64_t inode = 0;
};

struct RunFiles {
  // The source, each include file and each .file input, in the order first
  // read, each path once.
  std::vector<InputFile> inputs;
  // The outputs opened for writing since the passes ended, each path once.
  std::vector<std::string> outputs;
};

// Notes that the run has opened the file at path for reading.
void note_input(RunFiles& files, const std::string& path);
// Notes that the run has opened the file at path as one of its outputs.
void note_output(RunFiles& files, const std::string& path);
// The first of the paths that names an existing file the run has read (the
// same file, through any link), or null when none does.
const std::string* output_naming_input(const RunFiles& files, const std::vector<std::string>& paths);
// The first of the paths that names the same ordinary file as an earlier
// one, by another name or link too, or null when none does.
const std::string* output_named_twice(const std::vector<std::string>& paths);
