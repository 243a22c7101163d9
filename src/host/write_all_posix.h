// Writing a whole buffer to a POSIX descriptor: the loop the POSIX host
// files share.
#pragma once

#include <string_view>

namespace kestrel {

// Returns 0 once every byte is written, or the errno of the write that failed.
int write_all_to(int fd, std::string_view bytes);

}  // namespace kestrel
