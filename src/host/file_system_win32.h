// What the Windows host files share of their work on open files and names.
#pragma once

#include <string>
#include <string_view>

#include "host/failure.h"

namespace kestrel::win32 {

// The host path a symbolic link or a junction open on `h` leads to (a
// relative link's target as it is written, with "/").
Status read_link(void* h, std::string* target);  // h: a HANDLE

// Writes every byte; 0, or the system's error code.
int write_all(void* h, std::string_view bytes);  // h: a HANDLE

// `host_path` with its names in the letter case the file system keeps them
// in, as far as they exist, and its drive letter in capitals.
std::string with_system_case(const std::string& host_path);

}  // namespace kestrel::win32
