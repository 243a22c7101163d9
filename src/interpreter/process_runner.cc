// The process runner. The bundled interpreter runs inside this process, on
// a drive table made as a child would make it, with its output drawn on the
// screen; only the programs it names are started. Any other interpreter is
// started as a process of its own.
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "host/failure.h"
#include "interpreter/interpreter.h"
#include "interpreter/process_runner.h"
#include "host/spawn.h"

namespace kestrel {

std::string bundled_interpreter_path() { return path_beside_this_program("kestrel-command"); }

namespace {

// The bundled interpreter's console inside this process.
class ScreenConsole : public command::Console {
 public:
  ScreenConsole(const Drives& drives, Screen& screen) : drives_(drives), screen_(screen) {}
  void write(std::string_view text) override { screen_.write_teletype(text); }
  int run(const std::vector<std::string>& argv, int input, int output) override {
    return spawn_onto_screen(argv, input, output, child_environment(drives_.table_setting()),
                             [this](std::string_view text) { screen_.write_teletype(text); });
  }

 private:
  const Drives& drives_;
  Screen& screen_;
};

class ProcessRunner : public CommandRunner {
 public:
  ProcessRunner(Drives& drives, Screen& screen, std::string bundled)
      : drives_(drives), screen_(screen), bundled_(std::move(bundled)) {}

  int run(std::string_view line) override {
    std::string program = interpreter();
    const Checked& checked = check(program);
    if (!checked.runnable.ok()) fail("start the command interpreter", program, checked.runnable);
    screen_.flush();
    int status = checked.bundled ? interpret_here(line)
                                     : spawn_onto_screen({program, "/C", std::string(line)}, -1, -1,
                                                         child_environment(drives_.table_setting()),
                                                         [this](std::string_view text) { screen_.write_teletype(text); });
    screen_.flush();
    return status;
  }

  Status interpreter_status(std::string* program) override {
    *program = interpreter();
    return check_runnable(*program);
  }

 private:
  // What is known of the interpreter the commands name, asked once a run
  // rather than for each of the run's commands.
  struct Checked {
    std::string program;
    Status runnable;
    bool bundled = false;
  };
  const Checked& check(const std::string& program) {
    if (checked_ && checked_->program == program) return *checked_;
    Status runnable = check_runnable(program);
    checked_ = Checked{program, runnable, runnable.ok() && is_bundled(program)};
    return *checked_;
  }

  std::string interpreter() {
    const char* comspec = std::getenv("COMSPEC");
    if (!comspec || !*comspec || is_system_interpreter(comspec)) return bundled_;
    return drives_.host_path(comspec);
  }

  // Whether `program` is the bundled interpreter, under whatever name it was given.
  bool is_bundled(const std::string& program) const {
    return !bundled_.empty() && same_host_file(drives_.files(), bundled_, program);
  }

  // As a child would, the interpreter knows only the table and the host
  // working directory, not this run's current directory on other drives.
  // What it read of folders is kept from one command to the next, so the
  // search for a program reads each folder of PATH once a run, not once a
  // command, and shared with the run's own table, so the copies it makes
  // keep what the run read of their folders.
  int interpret_here(std::string_view line) {
    if (!interpreter_drives_) interpreter_drives_.emplace(drives_.table_setting(), "/", drives_.files(), &drives_);
    interpreter_drives_->follow_host_directory(drives_.files().working_directory());
    ScreenConsole console(drives_, screen_);
    return command::interpret(line, *interpreter_drives_, console);
  }

  Drives& drives_;
  Screen& screen_;
  std::string bundled_;
  std::optional<Drives> interpreter_drives_;
  std::optional<Checked> checked_;
};

}  // namespace

std::unique_ptr<CommandRunner> make_process_runner(Drives& drives, Screen& screen, std::string bundled) {
  return std::make_unique<ProcessRunner>(drives, screen, std::move(bundled));
}

}  // namespace kestrel
