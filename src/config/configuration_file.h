// KESTREL.CFG: one tray per line; columns 1 to 6 the order keyword, 7 to 16
// not read, 17 on the tray file's path.
#pragma once

#include <string>
#include <string_view>

#include "core/run_state.h"

namespace kestrel {

// Opened by its bare name, in the home directory.
inline constexpr std::string_view kConfigurationName = "KESTREL.CFG";

struct TrayLine {
  std::string keyword;    // columns 1 to 6
  std::string path;       // column 17 on
  std::string directory;  // the path before its last backslash
  std::string name;       // the path after it
};

// Cuts an upper-cased tray line into its fields; a line shorter than 16
// characters, or whose path has no backslash, is a failure.
TrayLine split_tray_line(std::string_view line);
// The same fields as views into `line`.
struct TrayLineParts {
  std::string_view keyword, path, directory, name;
};
TrayLineParts tray_line_parts(std::string_view line);

// Notes the current tray's line of KESTREL.CFG as the place, with `piece`.
// A line that holds a tab before column 17 looks right in an editor, which
// moves the path to column 17, but a tab counts as one column: the place
// then says so, and what column 17 holds.
void note_tray_line_place(RunState& s, std::string_view piece, HostPathOf host_path_of = HostPathOf::kFile);

void open_configuration_file(RunState& s);
void count_trays(RunState& s);
void read_tray_line(RunState& s);

// Whether the tray line read last asks for linear order; any other keyword
// is random order.
inline bool linear_order(const TrayWork& tray) { return tray.order_keyword == "LINEAR"; }

}  // namespace kestrel
