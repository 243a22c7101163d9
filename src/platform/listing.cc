/*
 * Finds the entries that a DOS pattern names and prints them as a listing. list_files has
 * match_entries split the pattern, map its folder part to a host directory, and either look up one
 * literal name or filter the directory's entries. The host directory found there also serves the
 * header, when the drive has no current directory to show, and the free-space query.
 */
#include "platform/listing.h"

#include <sys/statvfs.h>

#include "platform/failure.h"
#include "platform/wildcard.h"

namespace kestrel {

namespace {

// Splits "C:\A\B\*.GIF" into the folder part "C:\A\B\" and the name "*.GIF".
std::pair<std::string_view, std::string_view> split_pattern(std::string_view pattern) {
  size_t cut = pattern.find_last_of("\\/");
  // With no separator, a drive colon ends the folder part: "C:*.GIF" gives cut 1, so "C:" and
  // "*.GIF". The npos test has to come before cut + 1, which would wrap round to 0.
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
  // "README." holds no wildcard, yet its final dot asks for names without an extension, so it goes
  // through matches_pattern.
  bool literal = !meant.empty() && !has_wildcards(meant) && meant.back() != '.';
  if (literal) {
    if (auto found = drives.find_name(out.host_dir, name)) out.names.push_back(*found);
    return out;
  }
  for (const auto& entry : drives.entries(out.host_dir))
    if (matches_pattern(meant, entry)) out.names.push_back(entry);
  return out;
}

uint64_t bytes_free(const std::string& host_dir) {
  struct statvfs st;
  // A failed query reads as 0 bytes free, so a listing still ends normally.
  if (statvfs(host_dir.c_str(), &st) != 0) return 0;
  return static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
}

std::string grouped_number(uint64_t value) {
  std::string digits = std::to_string(value);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // For 1234567 a comma goes in at i = 1 and i = 4, where 6 and 3 digits remain.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

void list_files(Screen& screen, Drives& drives, std::string_view pattern) {
  MatchedEntries found = match_entries(drives, pattern);
  auto directory = drives.current_directory(found.drive);
  screen.print_line(" Directory of " + directory.value_or(found.host_dir));
  if (found.names.empty()) fail("File not found: " + std::string(pattern));
  for (const auto& name : found.names) screen.print_line(name);
  screen.print_line(grouped_number(bytes_free(found.host_dir)) + " bytes free");
}

}  // namespace kestrel
