#include "platform/matched_entries.h"

#include "platform/wildcard.h"

namespace kestrel {

namespace {

// Splits "C:\A\B\*.GIF" into the folder part "C:\A\B\" and the name "*.GIF".
std::pair<std::string_view, std::string_view> split_pattern(std::string_view pattern) {
  size_t cut = pattern.find_last_of("\\/");
  if (cut == std::string_view::npos) cut = (pattern.size() >= 2 && pattern[1] == ':') ? 1 : std::string_view::npos;
  if (cut == std::string_view::npos) return {std::string_view{}, pattern};
  return {pattern.substr(0, cut + 1), pattern.substr(cut + 1)};
}

}  // namespace

MatchedEntries match_entries(Drives& drives, std::string_view pattern) {
  auto [folder, name] = split_pattern(pattern);
  MatchedEntries out;
  out.drive = drives.drive_of(pattern);
  std::string folder_path(folder);
  if (folder_path.empty() || folder_path.back() == ':') folder_path += '.';
  out.host_dir = drives.host_path(folder_path);
  // Blanks after a pattern are not part of it, as they are not part of a name.
  std::string_view meant = without_trailing_blanks(name);
  bool literal = !meant.empty() && !has_wildcards(meant) && meant.back() != '.';
  if (literal) {
    if (auto found = drives.find_name(out.host_dir, name)) out.names.push_back(*found);
    return out;
  }
  for (const auto& entry : drives.entries(out.host_dir))
    if (matches_pattern(meant, entry)) out.names.push_back(entry);
  return out;
}

}  // namespace kestrel
