// Writing a whole buffer to a standard stream, across short writes and
// interrupted calls.
#pragma once

#include <string_view>

#include "host/standard_stream.h"

namespace kestrel {

// Returns 0 once every byte is written, or the host's code for the error of
// the write that failed (Status::from_host reads it).
int write_all(StandardStream stream, std::string_view bytes);

// Gives each of standard input, output and error that the process was
// started without a stand-in that refuses its use (EBADF), so that no file
// the run opens takes its number and a write meant for the stream fails as
// it would have, instead of landing in that file.
void hold_closed_standard_streams();

}  // namespace kestrel
