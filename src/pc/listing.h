// The file listing drawn on the screen: what the slide check shows when a
// slide cannot be found.
#pragma once

#include <string_view>

#include "pc/drives.h"
#include "pc/matched_entries.h"
#include "pc/screen.h"

namespace kestrel {

// Writes at the cursor, in the current colours: the current directory of the
// pattern's drive, each matching name, and the bytes free. Nothing matching
// is a failure, raised after the first line. Gives back what matched.
MatchedEntries list_files(Screen& screen, Drives& drives, std::string_view pattern);

}  // namespace kestrel
