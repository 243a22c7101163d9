#include "run/own_files.h"

#include <string>

#include "config/configuration_file.h"
#include "config/slide_tray_file.h"
#include "host/failure.h"
#include "rotation/state_file.h"

namespace kestrel {

void check_destination(RunState& s) {
  FilePlace destination = s.drives.place_of(s.drives.host_path(s.destination));
  // KESTREL.CFG is the file the run has been reading its trays from since
  // it started, known without a look at its name for each tray.
  if (s.configuration_file && destination.exists && destination.id == *s.configuration_file)
    refuse_own_destination(s);
  std::string own[3] = {s.tray_path, s.configuration_file ? "" : std::string(kConfigurationName), ""};
  try {
    own[2] = state_file_path_of(s);
  } catch (const Failure&) {
    // No state file can be named; opening it fails next.
  }
  for (const auto& path : own)
    if (!path.empty() && s.drives.place_of(s.drives.host_path(path)) == destination) refuse_own_destination(s);
}

}  // namespace kestrel
