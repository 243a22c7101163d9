// The entries of a folder that match a DOS pattern, shared by the screen's
// file listing and the interpreter's DIR and COPY.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pc/drives.h"

namespace kestrel {

struct MatchedEntries {
  std::string host_dir;            // the folder searched
  char drive = 'C';                // the pattern's drive
  std::vector<std::string> names;  // matching host names, in name order
};

// The entries that `pattern` (a DOS path whose last part may hold wildcards;
// an empty last part matches everything) names. A literal name is looked up
// directly rather than by reading the whole folder.
MatchedEntries match_entries(Drives& drives, std::string_view pattern);

}  // namespace kestrel
