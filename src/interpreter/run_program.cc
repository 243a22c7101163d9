// Any other command names a program: it is looked for as program_search.h
// tells and started directly, never through a shell; its exit status is the
// command's.
#include "interpreter/builtins.h"
#include "interpreter/program_search.h"
#include "host/failure.h"

namespace kestrel::command {

int run_program(Session& s, const std::string& name, const Arguments& args) {
  std::optional<std::string> program;
  if (s.programs) {
    program = s.programs->find(s.drives, s.environment, name);
  } else {
    ProgramSearch once;
    program = once.find(s.drives, s.environment, name);
  }
  if (!program) {
    s.say("Bad command or file name");
    return 1;
  }
  std::vector<std::string> argv = {*program};
  argv.insert(argv.end(), args.begin(), args.end());
  try {
    return s.console.run(argv, s.input, s.output);
  } catch (const Failure& f) {
    const Status& status = f.status();
    bool no_program =
        status.is(std::errc::executable_format_error) || status.is(std::errc::no_such_file_or_directory);
    s.say(no_program ? "Bad command or file name" : dos_error_text(f.error_number()));
    return 1;
  }
}

}  // namespace kestrel::command
