#include "pc/listing.h"

#include "host/failure.h"
#include "pc/matched_entries.h"
#include "pc/number_text.h"

namespace kestrel {

MatchedEntries list_files(Screen& screen, Drives& drives, std::string_view pattern) {
  MatchedEntries found = match_entries(drives, pattern);
  auto directory = drives.current_directory(found.drive);
  screen.print(" Directory of ");
  screen.print_line(directory ? *directory : found.host_dir);
  if (found.names.empty()) fail("File not found: " + std::string(pattern));
  for (const auto& name : found.names) screen.print_line(name);
  screen.print(grouped_number(drives.free_bytes(found.host_dir)));
  screen.print_line(" bytes free");
  return found;
}

}  // namespace kestrel
