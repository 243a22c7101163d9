// KESTREL.CFG: opened by its bare name in the home directory, counted once to
// learn the number of trays, then read again one tray line at a time.
#include "config/configuration_file.h"

#include <cstdint>
#include <limits>
#include <utility>

#include "core/error_trap.h"
#include "core/messages.h"
#include "host/failure.h"
#include "pc/letter_case.h"

namespace kestrel {

namespace {

constexpr size_t kKeywordLength = 6;
// The tray path starts in column 17.
constexpr size_t kPathColumn = 16;

}  // namespace

void note_tray_line_place(RunState& s, std::string_view piece, HostPathOf host_path_of) {
  note_place(s, kConfigurationName, s.tray_index, piece, host_path_of);
  const std::string& line = s.config_line;
  if (line.find('\t') >= kPathColumn) return;
  s.where.hint = "a tab counts as one column: ";
  s.where.hint += line.size() > kPathColumn ? "column 17 holds '" + line.substr(kPathColumn, 1) + "'"
                                            : std::string("the line ends before column 17");
}

void open_configuration_file(RunState& s) {
  s.error_message = messages::kOpenConfiguration;
  note_place(s, kConfigurationName);
  s.channels.open_for_reading(kConfigChannel, kConfigurationName);
  const FileStatus* opened = s.channels.file_status(kConfigChannel);
  s.configuration_file = opened ? std::optional(opened->id) : std::nullopt;
  restore_default_message(s);
}

void count_trays(RunState& s) {
  s.error_message = messages::kCountTrays;
  note_place(s, kConfigurationName);
  s.tray_count = 0;
  // Counted wider than tray_count: a file too long for it must not wrap to a
  // small count that silently drops trays.
  long count = 0;
  do {
    ++count;
    s.channels.skip_line(kConfigChannel);
  } while (!s.channels.at_end(kConfigChannel));
  s.channels.close(kConfigChannel);
  if (count < 1 || count > std::numeric_limits<int16_t>::max()) fail_with_message(s, messages::kNoTrays);
  s.tray_count = static_cast<int16_t>(count);
  restore_default_message(s);
}

TrayLineParts tray_line_parts(std::string_view line) {
  TrayLineParts out;
  out.keyword = line.substr(0, kKeywordLength);
  if (line.size() < kPathColumn) fail("tray line shorter than 16 characters");
  out.path = line.substr(kPathColumn);
  size_t cut = out.path.rfind('\\');
  if (cut == std::string_view::npos) fail("tray path without a backslash");
  out.name = out.path.substr(cut + 1);
  out.directory = out.path.substr(0, cut);
  return out;
}

TrayLine split_tray_line(std::string_view line) {
  TrayLineParts parts = tray_line_parts(line);
  return TrayLine{.keyword = std::string(parts.keyword),
                  .path = std::string(parts.path),
                  .directory = std::string(parts.directory),
                  .name = std::string(parts.name)};
}

void read_tray_line(RunState& s) {
  s.error_message = messages::kReadTrayLine;
  // Tray k is line k: the lines are read in order, one per tray.
  note_place(s, kConfigurationName, s.tray_index);
  // Read into the field and upper-cased where it stands: a line may be
  // megabytes long, and each copy of it would cost as much again.
  s.channels.read_line(kConfigChannel, s.config_line);
  for (char& c : s.config_line) c = upper_case(c);
  note_tray_line_place(s, s.config_line);
  // Into the fields, in the room the last tray's left.
  TrayLineParts tray = tray_line_parts(s.config_line);
  s.order_keyword.assign(tray.keyword);
  s.tray_path.assign(tray.path);
  s.tray_file_name.assign(tray.name);
  s.tray_directory.assign(tray.directory);
  restore_default_message(s);
}

}  // namespace kestrel
