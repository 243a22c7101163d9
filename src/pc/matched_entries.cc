#include "pc/matched_entries.h"

#include <array>

#include "host/failure.h"
#include "pc/wildcard.h"

namespace kestrel {

MatchedEntries match_entries(Drives& drives, std::string_view pattern) {
  MatchedEntries out;
  match_entries(drives, pattern, out);
  return out;
}

namespace {

// Whether `pattern` is a name alone: no folder, no drive, no wildcard. One
// pass over it, where splitting it and looking for wildcards made three over
// each of a tray's slide names.
bool is_bare_name(std::string_view pattern) {
  static constexpr auto kStops = [] {
    std::array<bool, 256> stops{};
    for (unsigned char c : std::string_view("\\/:*?")) stops[c] = true;
    return stops;
  }();
  for (char c : pattern)
    if (kStops[static_cast<unsigned char>(c)]) return false;
  return true;
}

}  // namespace

void match_entries(Drives& drives, std::string_view pattern, MatchedEntries& out) {
  bool bare = is_bare_name(pattern);
  std::string_view name = bare ? pattern : dos_name_part(pattern);
  std::string_view folder = pattern.substr(0, pattern.size() - name.size());
  out.names.clear();
  out.drive = bare ? drives.current_drive() : drives.drive_of(pattern);
  // A bare name, or a drive and a name, is looked up in that drive's
  // current directory.
  // The folder of the last match is taken again as it was found, rather
  // than found anew: the slide check matches each slide in one folder.
  if (folder.empty() || folder.back() == ':') {
    const std::string& here = drives.host_directory(out.drive);
    if (!out.folder || out.host_dir != here) {
      out.host_dir = here;
      out.folder = drives.folder(out.host_dir);
    }
  } else {
    out.host_dir = drives.folder_host_path(folder);
    out.folder = drives.folder(out.host_dir);
  }
  // Blanks after a pattern are not part of it, as they are not part of a name.
  std::string_view meant = without_trailing_blanks(name);
  bool literal = !meant.empty() && (bare || !has_wildcards(meant)) && meant.back() != '.';
  if (literal) {
    if (std::string_view found; drives.find_name(out.folder, name, &found)) out.names.emplace_back(found);
    return;
  }
  drives.check_path(out.host_dir);  // a folder reached through a link the rule refuses is not listed
  for (const auto& entry : drives.entries(out.host_dir))
    if (matches_pattern(meant, entry)) out.names.push_back(entry);
}

std::string copy_source_path(Drives& drives, const std::string& pattern) {
  char last = pattern.empty() ? '\\' : pattern.back();
  if (last == '\\' || last == '/' || last == ':') fail("find", pattern, std::errc::no_such_file_or_directory);
  // Its room is kept for the next COPY, a tray's; its folder is found
  // anew, as it may be another table's.
  thread_local MatchedEntries found;
  found.folder = {};
  match_entries(drives, pattern, found);
  for (const auto& name : found.names) {
    std::string path = path_in(found.host_dir, name);
    // Read only through the links the rule allows.
    if (!has_wildcards(pattern)) return drives.check_path(path), path;
    if (!drives.path_status(path).ok()) continue;
    FileStatus st;
    if (drives.files().status(path, &st).ok() && st.type == FileType::kFile) return path;
  }
  fail("find", pattern, std::errc::no_such_file_or_directory);
}

}  // namespace kestrel
