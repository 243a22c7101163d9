// The process runner. The bundled interpreter runs inside this process, on
// a drive table made as a child would make it, with its output drawn on the
// screen; only the programs it names are started. Any other interpreter is
// started as a process of its own.
#include <optional>
#include <utility>
#include <vector>

#include "host/failure.h"
#include "host/folder_watch.h"
#include "interpreter/interpreter.h"
#include "interpreter/process_runner.h"
#include "interpreter/program_search.h"
#include "host/spawn.h"

namespace kestrel {

std::string bundled_interpreter_path() { return path_beside_this_program("kestrel-command"); }

namespace {

// A child's environment: this process's, with the drive table it resolves
// DOS paths by.
std::vector<std::string> child_environment(const Environment& env, const Drives& drives) {
  return env.with("KESTREL_DRIVES", drives.table_setting());
}

// The bundled interpreter's console inside this process.
class ScreenConsole : public command::Console {
 public:
  ScreenConsole(const Drives& drives, const Environment& env, Screen& screen)
      : drives_(drives), env_(env), screen_(screen) {}
  void write(std::string_view text) override { screen_.write_teletype(text); }
  int run(const std::vector<std::string>& argv, const OpenFile* input, const OpenFile* output) override {
    return spawn_onto_screen(argv, input, output, child_environment(env_, drives_),
                             [this](std::string_view text) { screen_.write_teletype(text); });
  }

 private:
  const Drives& drives_;
  const Environment& env_;
  Screen& screen_;
};

class ProcessRunner : public CommandRunner {
 public:
  ProcessRunner(Drives& drives, Screen& screen, const Environment& env, std::string bundled)
      : drives_(drives), screen_(screen), env_(env), bundled_(std::move(bundled)) {}

  int run(std::string_view line) override {
    std::string own;
    const std::string& program = interpreter(own);
    const Checked& checked = check(program);
    if (!checked.runnable.ok()) fail("start the command interpreter", program, checked.runnable);
    screen_.flush();
    // A command may make, remove or rename any file: what a tray kept of
    // its names is looked up again after it. The bundled interpreter's
    // command is a step of the tray, and takes what it kept as the run's
    // own steps do (its own changes forget it, as theirs do).
    if (!checked.bundled) drives_.forget_resolved();
    int status = checked.bundled ? interpret_here(line)
                                 : spawn_onto_screen({program, "/C", std::string(line)}, nullptr, nullptr,
                                                         child_environment(env_, drives_),
                                                         [this](std::string_view text) { screen_.write_teletype(text); });
    drives_.forget_resolved();
    screen_.flush();
    return status;
  }

  Status interpreter_status(std::string* program) override {
    std::string own;
    std::string host = interpreter(own);
    // COMSPEC names it as a DOS path; the bundled one has only its host path.
    *program = names_own_interpreter() ? env_.value("COMSPEC") : host;
    return check_runnable(host);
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

  // COMSPEC names an interpreter other than the bundled one.
  bool names_own_interpreter() const {
    std::string_view comspec = env_.view("COMSPEC").value_or("");
    return !comspec.empty() && !is_system_interpreter(comspec);
  }

  // The host path of the interpreter: the bundled one's, or COMSPEC's, made in `own`.
  const std::string& interpreter(std::string& own) {
    if (!names_own_interpreter()) return bundled_;
    own = drives_.host_path(env_.value("COMSPEC"));
    return own;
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
  // keep what the run read of their folders. The search for programs is
  // kept as well (program_search.h).
  int interpret_here(std::string_view line) {
    const std::string& host_cwd = drives_.host_working_directory();
    if (!interpreter_drives_) {
      interpreter_drives_.emplace(drives_.table_setting(), host_cwd, drives_.files(), &drives_);
      followed_ = host_cwd;
    }
    // Nothing but this changes the interpreter's current directories.
    if (host_cwd != followed_) {
      interpreter_drives_->follow_host_directory(host_cwd);
      followed_ = host_cwd;
    }
    ScreenConsole console(drives_, env_, screen_);
    return command::interpret(line, *interpreter_drives_, env_, console, &programs_);
  }

  Drives& drives_;
  Screen& screen_;
  const Environment& env_;
  std::string bundled_;
  std::optional<Drives> interpreter_drives_;
  std::string followed_;  // the host working directory the interpreter's table follows
  command::ProgramSearch programs_{make_host_folder_watch};
  std::optional<Checked> checked_;
};

}  // namespace

std::unique_ptr<CommandRunner> make_process_runner(Drives& drives, Screen& screen, const Environment& env,
                                                   std::string bundled) {
  return std::make_unique<ProcessRunner>(drives, screen, env, std::move(bundled));
}

}  // namespace kestrel
