// The file listing drawn on the screen: what the slide check shows when a
// slide cannot be found.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pc/drives.h"
#include "pc/matched_entries.h"
#include "pc/screen.h"

namespace kestrel {

// What a listing leaves for the next one. The slide check lists a folder for
// each of a tray's slides, and a tray may hold 32,000: each listing reuses
// the storage of the last and its free-space text rather than make them anew.
struct FileListing {
  MatchedEntries found;  // what the last listing matched
  uint64_t free_bytes = 0;
  std::string free_text;  // free_bytes grouped; empty before the first listing
};

// Writes at the cursor, in the current colours: the current directory of the
// pattern's drive, each matching name, and the bytes free. Nothing matching
// is a failure, raised after the first line. Leaves what matched in
// `listing.found`. A screen that keeps only its layout is given the cursor's
// and colours' moves of it without the free space being asked.
void list_files(Screen& screen, Drives& drives, std::string_view pattern, FileListing& listing);

}  // namespace kestrel
