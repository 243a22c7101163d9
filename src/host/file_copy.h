// COPY's work on open files: reading the source, writing the copy and
// reading it back, in constant memory whatever the file's size. The copy is
// written to the disk while it is made and verified: writeback of each
// finished stretch starts at once, so the flush before the copy replaces
// the destination only waits for the rest.
#pragma once

#include <cstdint>
#include <string>

#include "host/open_file.h"

namespace kestrel::command {

// Opens the regular file `path` for reading; never waits on a pipe or a
// device, which fail as "read" `path`, denied.
OpenFile open_copy_source(FileSystem& files, const std::string& path);

// Copies what is left of `in` onto `out`, and tells how many bytes that
// was; fails as "read" or "write" `path` (the copy's).
uint64_t copy_contents(OpenFile& in, OpenFile& out, const std::string& path);

// Starts writing out to the disk all that was written to `file`, without
// waiting for it.
void start_writeback(OpenFile& file);

// Whether the files open on `source` and `copy` hold the same bytes; fails
// as "read back" `path` (the copy's). A source that another program shortens
// meanwhile is not the same.
bool same_contents(OpenFile& source, OpenFile& copy, const std::string& path);

}  // namespace kestrel::command
