// Writing a whole buffer to a file descriptor, across short writes and
// interrupted calls: the one loop every writer of the program shares.
#pragma once

#include <string_view>

namespace kestrel {

// Returns 0 once every byte is written, or the errno of the write that failed.
int write_all(int fd, std::string_view bytes);

// Gives each of standard input, output and error that the process was
// started without a stand-in that refuses its use (EBADF), so that no file
// the run opens takes its number and a write meant for the stream fails as
// it would have, instead of landing in that file.
void hold_closed_standard_streams();

}  // namespace kestrel
