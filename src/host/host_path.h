// The host's form of a path: how its parts are joined and split, and its
// null device. Only the drive table and the host's own code build host paths.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

inline constexpr std::string_view kNullDevice = "/dev/null";
// Longer than any name a host file system gives one file (255 bytes on
// Linux, 255 UTF-16 units on Windows): a longer name leads to no file.
inline constexpr size_t kLongestHostName = 1024;

// Joins host path parts into an absolute host path ("/" for none).
std::string join_host_path(const std::vector<std::string>& parts);
// Host paths: `name` inside `folder`; the folder part of a path ("." when it
// has none); the part after its last "/".
std::string path_in(const std::string& folder, std::string_view name);
std::string folder_of(const std::string& path);
std::string name_of(const std::string& path);

// The drives the host has of itself, as a drive table ("C=/C:;D=/D:" on
// Windows); empty where C: is the host root and other drives must be given.
std::string default_drive_table();
// The host folder a drive table entry names (after "X="): true and the host
// path in `*host` for an absolute folder as the host writes one
// ("/srv/show"; "D:\Shows" on Windows), false for anything else.
bool host_folder_of_setting(std::string_view written, std::string* host);
// How an absolute folder is written there, for messages ("/absolute/folder").
std::string_view host_folder_example();

}  // namespace kestrel
