// The destination update: wait while another program holds the destination,
// then have the command interpreter copy the chosen slide over it.
#pragma once

#include <string>
#include <string_view>

#include "core/run_state.h"

namespace kestrel {

// The command that copies the tray's slide `slide` over the destination, the
// paths between double quotes; the copy as a failure names it ("source to
// destination"); its length as it reads without the quotes, which the
// interpreter's limit counts; and whether the quotes keep both paths whole
// (neither holds a quote or a control character). A command longer than the
// limit is not made (`line` is empty): it could never run.
struct CopyCommand {
  std::string line;
  std::string what;
  size_t counted_length = 0;
  bool quotable = false;
};
CopyCommand copy_command(const TrayWork& tray, const std::string& slide);

void update_destination(RunState& s);
void probe_destination(RunState& s, std::string_view path);
void destination_busy_trap(RunState& s);

// What --check learns of the destination update without waiting or
// writing, each as the failure the run would end with. The probe: the
// destination may be opened for writing, or made (a hold by another program
// is no fault; the run waits for it).
void check_destination_free(RunState& s);
// The copy of `slide`: its command must fit the interpreter's line, within
// its quotes; the slide must open for reading as COPY opens it, and, when
// `destination_free` (the probe passed), the destination must be replaceable.
void check_copy_command(RunState& s, const std::string& slide);
void check_copy_files(RunState& s, const std::string& slide, bool destination_free);

}  // namespace kestrel
