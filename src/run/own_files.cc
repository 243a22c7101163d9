#include "run/own_files.h"

#include <string>

#include "config/configuration_file.h"
#include "config/slide_tray_file.h"
#include "host/failure.h"
#include "rotation/state_file.h"

namespace kestrel {

void check_destination(RunState& s) {
  FilePlace destination = s.drives.place_of(s.drives.host_path(s.destination));
  std::string own[3] = {s.tray_path, std::string(kConfigurationName), ""};
  try {
    own[2] = state_file_path_of(s);
  } catch (const Failure&) {
    // No state file can be named; opening it fails next.
  }
  for (const auto& path : own)
    if (!path.empty() && s.drives.place_of(s.drives.host_path(path)) == destination) refuse_own_destination(s);
}

}  // namespace kestrel
