// kestrel: rotates the slides of every tray named in KESTREL.CFG, in the
// folder it is started in.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/error_trap.h"
#include "core/text_line.h"
#include "pc/channels.h"
#include "pc/drives.h"
#include "host/arguments.h"
#include "host/failure.h"
#include "interpreter/process_runner.h"
#include "pc/screen.h"
#include "pc/terminal.h"
#include "pc/terminal_choice.h"
#include "host/tty.h"
#include "host/user.h"
#include "host/write_all.h"
#include "run/check.h"
#include "run/options.h"
#include "run/status.h"
#include "run/run_driver.h"
#include "version.h"

namespace {

// Says that standard output could not take what was written to it (a full
// disk, a closed pipe or stream), which ends the program with status 1.
int write_error(int err) {
  kestrel::write_all(kestrel::StandardStream::kError, "kestrel: write error: " + kestrel::Status::from_host(err).text() + "\n");
  return kestrel::kExitErrorScreen;
}

// Writes what --help or --version shows.
int print_and_exit(const std::string& text) {
  int err = kestrel::write_all(kestrel::StandardStream::kOutput, text);
  return err == 0 ? kestrel::kExitNormal : write_error(err);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kestrel;
  hold_closed_standard_streams();
  // The words as the host gives them: on Windows, read as UTF-16.
  std::vector<std::string> words = program_arguments(argc, argv);
  std::vector<char*> word_pointers = argument_pointers(words);
  ReadOptions read = read_options(static_cast<int>(words.size()), word_pointers.data());
  if (!read.error.empty()) {
    write_text_line(StandardStream::kError, "kestrel: " + read.error);
    write_all(StandardStream::kError, usage_line());
    return kExitUsage;
  }
  if (read.options.help) return print_and_exit(help_text());
  if (read.options.version) return print_and_exit(std::string("kestrel ") + kVersion + "\n" + kLicenceNotice);

  // Before anything is read: every file is then reached with that user's rights.
  if (read.options.user) {
    if (std::string problem = act_as_user(*read.options.user); !problem.empty()) {
      write_all(StandardStream::kError, "kestrel: --user=" + *read.options.user + ": " + problem + "\n");
      return kExitUsage;
    }
  }
  // The environment is read here, once, and handed down.
  Environment env = Environment::of_this_process();
  auto files = make_host_file_system(host_file_system_options(env));
  // A drive table that cannot be right would send every path astray.
  if (std::string problem = drive_table_problem(env.value("KESTREL_DRIVES"), *files); !problem.empty()) {
    write_text_line(StandardStream::kError, "kestrel: KESTREL_DRIVES " + problem);
    return kExitUsage;
  }
  Drives drives = Drives::from_environment(env, *files);
  // Started outside every drive, the run has no home folder to come back to.
  if (!drives.current_directory(drives.current_drive())) {
    write_text_line(StandardStream::kError, "kestrel: the folder " + drives.host_directory(drives.current_drive()) +
                           " is on no drive of KESTREL_DRIVES '" + env.value("KESTREL_DRIVES") +
                           "': start kestrel in its home folder, or map a drive onto it");
    return kExitUsage;
  }
  Channels channels(drives);
  if (read.options.check || read.options.status) {
    // Nothing is drawn: the screen keeps only its layout.
    Screen screen(nullptr, *files);
    screen.keep_layout_only();
    auto commands = make_process_runner(drives, screen, env);
    RunState state(drives, channels, screen, *commands);
    // The first write that fails is told once the report is done; a
    // report that did not reach its reader is no report.
    int out_error = 0;
    auto out = [&out_error](const std::string& line) {
      if (int err = write_text_line(StandardStream::kOutput, line); err != 0 && out_error == 0) out_error = err;
    };
    auto problems = [](const std::string& line) { write_text_line(StandardStream::kError, line); };
    int status = read.options.check ? check_trays(state, out) : list_tray_status(state, out, problems);
    return out_error == 0 ? status : write_error(out_error);
  }
  std::unique_ptr<Terminal> terminal;
  // Quiet runs as without a terminal: nothing is drawn and nothing waits.
  std::optional<TerminalProfile> profile;
  if (!read.options.quiet) profile = choose_terminal(terminal_facts(StandardStream::kOutput, env));
  if (profile) terminal = std::make_unique<Terminal>(StandardStream::kOutput, *profile);
  Screen screen(std::move(terminal), *files);
  // Without a terminal nobody sees the screen: only where things go on it is kept.
  screen.keep_layout_only();
  restore_terminal_on_signals();
  auto commands = make_process_runner(drives, screen, env);
  RunState state(drives, channels, screen, *commands);
  state.wait_limit = read.options.wait_limit;
  return run_rotation(state);
}
