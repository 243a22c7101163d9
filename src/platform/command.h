// Running one command line through the command interpreter. The interpreter
// is the program that COMSPEC names, a DOS path in the drive table; without
// COMSPEC it is the bundled kestrel-command beside the running executable.
// It is started directly (never through a shell) with the arguments "/C" and
// the command line, and whatever it prints lands on the text screen at the
// cursor, as a DOS program's output would. The bundled interpreter gives the
// same output and status without a process of its own.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/drives.h"
#include "platform/screen.h"

namespace kestrel {

// The longest command line the interpreter accepts.
constexpr size_t kMaxCommandLine = 124;

class CommandRunner {
 public:
  virtual ~CommandRunner() = default;
  // Starts the interpreter on `line`, waits for it, returns its exit status.
  // An interpreter that cannot be started is a failure.
  virtual int run(std::string_view line) = 0;
};

// A line longer than kMaxCommandLine is a failure; otherwise the runner's status.
int run_command(CommandRunner& runner, std::string_view line);
// As above, with the limit applied to `counted_length`, the length of the
// line as it reads without the double quotes kestrel put around its names
// to keep them whole: the limit is the user's, the quotes are not.
int run_command(CommandRunner& runner, std::string_view line, size_t counted_length);

// The host path of the bundled interpreter: kestrel-command beside this executable.
std::string bundled_interpreter_path();

// The runner that draws the output on `screen`. The interpreter at host path
// `bundled`, under whatever name COMSPEC gives it, runs inside this process
// (sparing a process start per command) and starts the programs a command
// names; any other interpreter is started as a process.
std::unique_ptr<CommandRunner> make_process_runner(Drives& drives, Screen& screen,
                                                   std::string bundled = bundled_interpreter_path());

}  // namespace kestrel
