#include "platform/matched_entries.h"

#include "platform/wildcard.h"

namespace kestrel {

namespace {

// Splits "C:\A\B\*.GIF" into the folder part "C:\A\B\" and the name "*.GIF".
std::pair<std::string_view, std::string_view> split_pattern(std::string_view pattern) {
  // A plain loop: find_last_of makes a call for each byte, and the slide
  // check splits a pattern for each slide.
  size_t end = pattern.size();
  while (end > 0 && pattern[end - 1] != '\\' && pattern[end - 1] != '/') --end;
  if (end == 0 && pattern.size() >= 2 && pattern[1] == ':') end = 2;
  return {pattern.substr(0, end), pattern.substr(end)};
}

}  // namespace

MatchedEntries match_entries(Drives& drives, std::string_view pattern) {
  auto [folder, name] = split_pattern(pattern);
  MatchedEntries out;
  out.drive = drives.drive_of(pattern);
  // A bare name, or a drive and a name, is looked up in that drive's
  // current directory.
  if (folder.empty() || folder.back() == ':')
    out.host_dir = drives.host_directory(out.drive);
  else
    out.host_dir = drives.host_path(folder);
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
