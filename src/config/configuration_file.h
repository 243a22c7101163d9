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

void open_configuration_file(RunState& s);
void count_trays(RunState& s);
void read_tray_line(RunState& s);

}  // namespace kestrel
