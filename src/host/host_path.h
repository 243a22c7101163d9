// The host's form of a path: how its parts are joined and split, and its
// null device. Only the drive table and the host's own code build host paths.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

inline constexpr std::string_view kNullDevice = "/dev/null";

// Joins host path parts into an absolute host path ("/" for none).
std::string join_host_path(const std::vector<std::string>& parts);
// Host paths: `name` inside `folder`; the folder part of a path ("." when it
// has none); the part after its last "/".
std::string path_in(const std::string& folder, std::string_view name);
std::string folder_of(const std::string& path);
std::string name_of(const std::string& path);

}  // namespace kestrel
