// DOS file-name patterns: `*` and `?`, letter case ignored. "*.*" and an empty
// pattern match every name; a pattern ending in "." matches only names without
// an extension ("*." matches the names with no dot at all).
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace kestrel {

bool has_wildcards(std::string_view pattern);
bool matches_pattern(std::string_view pattern, std::string_view name);

// The same match, given up after `budget` steps of the matcher (nullopt
// then), so a test can bound the work a pattern costs without timing it.
std::optional<bool> matches_pattern_within(std::string_view pattern, std::string_view name, size_t budget);

}  // namespace kestrel
