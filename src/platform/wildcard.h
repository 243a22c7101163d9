// DOS file-name patterns: `*` and `?`, letter case ignored. "*.*" and an empty
// pattern match every name; a pattern ending in "." matches only names without
// an extension ("*." matches the names with no dot at all).
#pragma once

#include <string_view>

namespace kestrel {

bool has_wildcards(std::string_view pattern);
bool matches_pattern(std::string_view pattern, std::string_view name);

}  // namespace kestrel
