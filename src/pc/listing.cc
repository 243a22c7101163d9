#include "pc/listing.h"

#include "host/failure.h"
#include "pc/matched_entries.h"
#include "pc/number_text.h"

namespace kestrel {

void list_files(Screen& screen, Drives& drives, std::string_view pattern, FileListing& listing) {
  MatchedEntries& found = listing.found;
  match_entries(drives, pattern, found);
  const std::string* directory = drives.current_directory_path(found.drive);
  screen.print(" Directory of ");
  screen.print_line(directory ? *directory : found.host_dir);
  if (found.names.empty()) fail("File not found: " + std::string(pattern));
  for (const auto& name : found.names) screen.print_line(name);
  // The free-space line starts a row and cannot fill it (the largest
  // figure and the words take 37 columns), so on a screen that keeps only
  // where things go its figure moves nothing: the disk is not asked.
  if (screen.keeps_cells()) {
    uint64_t free = drives.free_bytes(found.folder);
    if (listing.free_text.empty() || free != listing.free_bytes) {
      listing.free_bytes = free;
      listing.free_text = grouped_number(free);
    }
  }
  screen.print(listing.free_text);
  screen.print_line(" bytes free");
}

}  // namespace kestrel
