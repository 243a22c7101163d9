// Writing a whole buffer to a file descriptor, across short writes and
// interrupted calls: the one loop every writer of the program shares.
#pragma once

#include <string_view>

namespace kestrel {

// Returns 0 once every byte is written, or the errno of the write that failed.
int write_all(int fd, std::string_view bytes);

}  // namespace kestrel
