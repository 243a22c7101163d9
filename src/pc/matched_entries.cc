#include "pc/matched_entries.h"

#include "pc/wildcard.h"

namespace kestrel {

MatchedEntries match_entries(Drives& drives, std::string_view pattern) {
  std::string_view name = dos_name_part(pattern);
  std::string_view folder = pattern.substr(0, pattern.size() - name.size());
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
  drives.check_path(out.host_dir);  // a folder reached through a link the rule refuses is not listed
  for (const auto& entry : drives.entries(out.host_dir))
    if (matches_pattern(meant, entry)) out.names.push_back(entry);
  return out;
}

}  // namespace kestrel
