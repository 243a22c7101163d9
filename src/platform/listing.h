// Directory listings: the entries of a folder that match a DOS pattern, shared
// by the screen's file listing and the interpreter's DIR command.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drives.h"
#include "platform/screen.h"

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

// Free bytes on the file system holding `host_dir`.
uint64_t bytes_free(const std::string& host_dir);

// 1234567 as "1,234,567".
std::string grouped_number(uint64_t value);

// Writes at the cursor, in the current colours: the current directory of the
// pattern's drive, each matching name, and the bytes free. Nothing matching
// is a failure, raised after the first line.
void list_files(Screen& screen, Drives& drives, std::string_view pattern);

}  // namespace kestrel
