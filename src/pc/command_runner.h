// Running one command line through the command interpreter. The steps see
// only this interface; the runner that starts the interpreter is in
// interpreter/process_runner.h.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "host/failure.h"

namespace kestrel {

// The longest command line the interpreter accepts.
constexpr size_t kMaxCommandLine = 124;

class CommandRunner {
 public:
  virtual ~CommandRunner() = default;
  // Starts the interpreter on `line`, waits for it, returns its exit status.
  // An interpreter that cannot be started is a failure.
  virtual int run(std::string_view line) = 0;
  // Whether the interpreter could be started, without starting it; `program`
  // gets its name as the user gave it: COMSPEC's DOS path, or the bundled
  // interpreter's host path.
  virtual Status interpreter_status(std::string* program) {
    program->clear();
    return {};
  }
};

// A line longer than kMaxCommandLine is a failure; otherwise the runner's status.
int run_command(CommandRunner& runner, std::string_view line);
// As above, with the limit applied to `counted_length`, the length of the
// line as it reads without the double quotes kestrel put around its names
// to keep them whole: the limit is the user's, the quotes are not.
int run_command(CommandRunner& runner, std::string_view line, size_t counted_length);

}  // namespace kestrel
