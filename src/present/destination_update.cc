// The destination update. The destination is first opened for writing and
// closed again; while another program holds it, the wait message blinks over
// the banner and the probe is tried again. Then the command interpreter
// copies the chosen slide over it.
#include "present/destination_update.h"

#include <string>

#include "core/error_trap.h"
#include "core/messages.h"
#include "core/text_line.h"
#include "host/atomic_file.h"
#include "host/failure.h"
#include "host/file_copy.h"
#include "pc/command_runner.h"
#include "pc/matched_entries.h"
#include "present/waiting.h"

namespace kestrel {

namespace {

// Paths go into the command line between double quotes: a quote would end
// the path early, and a control character has no business in a file name.
bool fits_in_quotes(std::string_view path) {
  for (unsigned char c : path) {
    if (c == '"' || c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

// Opens the destination as the copy will. A lock another program keeps on it
// counts as held, the same as an open that is refused.
void open_destination(RunState& s, std::string_view path) {
  if (!s.channels.open_for_probe(kDestinationChannel, path)) return;  // absent, and may be made
  if (!s.channels.held_by_another_program(kDestinationChannel)) return;
  std::string host = s.channels.host_path(kDestinationChannel);
  try {
    s.channels.close(kDestinationChannel);
  } catch (const Failure&) {
    // Nothing was written; the lock is what matters.
  }
  fail("lock probe", host, Status{ErrorKind::kHeld, 0});
}

// A destination that became a folder after the probe took the copy inside
// it, as the interpreter's COPY does with a folder: the destination itself
// was not updated. A copy whose one change was a file made under the
// destination's own name, as the run names it (`host`), updated it.
bool became_folder(RunState& s, const std::string& host, uint64_t changes_before) {
  if (names_null_device(s.destination)) return false;
  if (s.drives.files_changed() == changes_before + 1 && s.drives.last_file_changed() == host) return false;
  FileStatus status;
  return s.drives.status(s.drives.host_path(s.destination), &status).ok() && status.type == FileType::kFolder;
}

}  // namespace

CopyCommand copy_command(const TrayWork& tray, const std::string& slide) {
  // Each made in one string: the run makes them once a tray.
  std::string source;
  source.reserve(tray.tray_directory.size() + 1 + slide.size());
  source.append(tray.tray_directory).append("\\").append(slide);
  const std::string& destination = tray.destination;
  CopyCommand copy;
  // "COPY /Y /V ", the source, a blank, the destination, " > NUL"; the
  // quotes are not counted. A line that may not run is not made: a name
  // may be megabytes long.
  copy.counted_length = 11 + source.size() + 1 + destination.size() + 6;
  if (copy.counted_length <= kMaxCommandLine) {
    copy.line.reserve(copy.counted_length + 4);
    copy.line.append("COPY /Y /V \"").append(source).append("\" \"").append(destination).append("\" > NUL");
  }
  copy.what = bounded_join({source, " to ", destination});
  copy.quotable = fits_in_quotes(source) && fits_in_quotes(destination);
  return copy;
}

void update_destination(RunState& s) {
  CopyCommand copy = copy_command(s, s.chosen_slide);
  s.error_message = messages::kUpdateDestination;
  note_place(s, s.tray_path, 0, copy.what);
  if (!copy.quotable) fail_with_message(s, messages::kUpdateDestination);
  restore_default_message(s);

  probe_destination(s, s.destination);

  s.error_message = messages::kUpdateDestination;
  note_place(s, s.tray_path, 0, copy.what);
  // As the probe has just found it.
  std::string host = names_null_device(s.destination) ? std::string() : s.drives.host_path(s.destination);
  uint64_t changes = s.drives.files_changed();
  if (run_command(s.commands, copy.line, copy.counted_length) != 0 || became_folder(s, host, changes))
    fail_with_message(s, messages::kUpdateDestination);
  restore_default_message(s);
}

void probe_destination(RunState& s, std::string_view path) {
  s.error_message = messages::kSharing;
  start_waiting(s);
  // The destination line names it.
  note_place(s, s.tray_path, 1, path, HostPathOf::kPiece);
  retry_under_trap(s, destination_busy_trap, {"showing the wait message"}, [&] {
    try {
      open_destination(s, path);
    } catch (const Failure& failure) {
      // Only a hold can end by itself; anything else would keep the run
      // waiting forever.
      if (failure.kind() != ErrorKind::kHeld) fail_with_message(s, messages::kSharing);
      throw;
    }
  });
  retry_under_trap(s, destination_busy_trap, {"showing the wait message"},
                   [&] { s.channels.close(kDestinationChannel); });
  restore_default_message(s);
}

void destination_busy_trap(RunState& s) {
  wait_once_more(s, "waiting for " + bounded_piece(s.destination) + ", which another program holds");
}

void check_destination_free(RunState& s) {
  s.error_message = messages::kSharing;
  note_place(s, s.tray_path, 1, s.destination, HostPathOf::kPiece);
  try {
    open_destination(s, s.destination);
    s.channels.close(kDestinationChannel);
  } catch (const Failure& failure) {
    s.channels.close(kDestinationChannel);
    if (failure.kind() != ErrorKind::kHeld) throw;
  }
  restore_default_message(s);
}

void check_copy_command(RunState& s, const std::string& slide) {
  CopyCommand copy = copy_command(s, slide);
  s.error_message = messages::kUpdateDestination;
  note_place(s, s.tray_path, 0, copy.what);
  if (!copy.quotable || copy.counted_length > kMaxCommandLine) fail_with_message(s, messages::kUpdateDestination);
  restore_default_message(s);
}

void check_copy_files(RunState& s, const std::string& slide, bool destination_free) {
  CopyCommand copy = copy_command(s, slide);
  s.error_message = messages::kUpdateDestination;
  note_place(s, s.tray_path, 0, copy.what);
  std::string source_path = copy_source_path(s.drives, s.tray_directory + "\\" + slide);
  OpenFile source = command::open_copy_source(s.drives.files(), source_path);
  if (destination_free && !names_null_device(s.destination)) {
    std::string host = s.drives.host_path_for_writing(s.destination);
    if (Status status = replaceable(host, s.drives.files()); !status.ok()) fail("create", host, status);
    // The copy refuses a destination the walk refuses.
    if (Status status = s.drives.path_status(host); !status.ok()) fail("create", host, status);
  }
  restore_default_message(s);
}

}  // namespace kestrel
