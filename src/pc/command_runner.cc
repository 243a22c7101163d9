/*
 * Both overloads share one length check, made before the runner is called.
 */
#include "pc/command_runner.h"

#include <string>

#include "host/failure.h"

namespace kestrel {

int run_command(CommandRunner& runner, std::string_view line) { return run_command(runner, line, line.size()); }

int run_command(CommandRunner& runner, std::string_view line, size_t counted_length) {
  // Exactly 124 passes, and `line` itself may be longer when quotes are left uncounted.
  if (counted_length > kMaxCommandLine)
    fail("command line longer than " + std::to_string(kMaxCommandLine) + " characters");
  return runner.run(line);
}

}  // namespace kestrel
