// The dependency file: a Make rule that names the image as the target and
// every file the run has read as its prerequisites.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/asm_state.h"

// A file name as Make reads it: a blank or tab, "#" and ":" behind a
// backslash, "$" doubled.
std::string make_escaped(std::string_view name);

// The rule "target: prerequisites" on one line, then an empty rule for each
// prerequisite, so that Make goes on when one of them is gone.
std::string depfile_text(const std::string& target, const std::vector<InputFile>& inputs);

// Writes the dependency file for the run's image and inputs. ST_OK, or
// ST_FAIL after a message.
Status write_depfile(AsmState& s, const std::string& path);
