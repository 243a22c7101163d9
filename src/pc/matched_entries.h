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
  Drives::Folder folder;           // the same as the drive table knows it
  char drive = 'C';                // the pattern's drive
  std::vector<std::string> names;  // matching host names, in name order
};

// The entries that `pattern` (a DOS path whose last part may hold wildcards;
// an empty last part matches everything) names. A literal name is looked up
// directly rather than by reading the whole folder.
MatchedEntries match_entries(Drives& drives, std::string_view pattern);
// The same into `out`, whose storage it reuses.
void match_entries(Drives& drives, std::string_view pattern, MatchedEntries& out);

// The host path of the file COPY copies from for `pattern`: with wildcards,
// the first regular file that matches in name order. None found is a
// failure ("find" `pattern`).
std::string copy_source_path(Drives& drives, const std::string& pattern);

}  // namespace kestrel
