// The home directory probe. The run learns the folder it started in from the
// command interpreter's own listing, so that the path is spelt the way the
// interpreter spells it, and removes the scratch file afterwards.
#include "config/home_directory.h"

#include "core/error_trap.h"
#include "core/messages.h"
#include "host/failure.h"
#include "pc/command_runner.h"
#include "pc/letter_case.h"

namespace kestrel {

namespace {

constexpr std::string_view kListingCommand = "DIR *. > ~DIR.TMP";
constexpr std::string_view kScratchName = "~DIR.TMP";
// " Directory of " in front of the path on the listing's directory line.
constexpr size_t kLeadInLength = 14;
constexpr int kListingAttempts = 3;

// Runs the listing command and opens its listing. Another run started in the
// same folder at the same moment may delete the listing between this run's
// command and its open; the command is then run again, a few times at most.
void open_listing(RunState& s) {
  for (int attempt = 1;; ++attempt) {
    run_command(s.commands, kListingCommand);
    try {
      s.channels.open_for_reading(kConfigChannel, kScratchName);
      return;
    } catch (const Failure& failure) {
      if (attempt == kListingAttempts || failure.kind() != ErrorKind::kNotFound) throw;
    }
  }
}

}  // namespace

void find_home_directory(RunState& s) {
  s.error_message = messages::kHomeDirectory;
  open_listing(s);
  for (int line = 1; line <= 4; ++line) s.home_directory = s.channels.read_line(kConfigChannel);
  if (s.home_directory.size() < kLeadInLength) fail("the listing's directory line is too short");
  s.home_directory = upper_case(std::string_view(s.home_directory).substr(kLeadInLength));
  s.channels.close(kConfigChannel);
  // The listing was read just before, so finding none means another run
  // started in the same folder deleted it first: that is no failure.
  s.drives.remove_every_case(s.drives.host_path("."), kScratchName);
  restore_default_message(s);
}

void survey_home_directory(RunState& s) {
  s.error_message = messages::kHomeDirectory;
  std::string program;
  if (Status status = s.commands.interpreter_status(&program); !status.ok()) {
    note_place(s, program, 0, status.text());
    fail("the interpreter cannot be started");
  }
  std::optional<std::string> here = s.drives.current_directory(s.drives.current_drive());
  if (!here) fail("the folder is on no drive of the drive table");
  std::string host = s.drives.host_path(*here);
  if (Status status = s.drives.files().check_writable(host, true); !status.ok()) {
    note_place(s, *here, 0, status.text());
    fail("the home folder cannot be written");
  }
  s.home_directory = upper_case(*here);
  restore_default_message(s);
}

}  // namespace kestrel
