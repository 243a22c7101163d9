// kestrel-command, the bundled command interpreter: "kestrel-command /C LINE"
// runs one command line and ends with its exit status.
#include <string>
#include <vector>

#include "host/arguments.h"
#include "interpreter/interpreter.h"
#include "host/failure.h"
#include "host/spawn.h"
#include "host/write_all.h"
#include "version.h"

namespace {

// Output goes to standard output; a program takes the process's place, so
// its exit status is the interpreter's.
class ProcessConsole : public kestrel::command::Console {
 public:
  void write(std::string_view text) override { kestrel::write_all(kestrel::StandardStream::kOutput, text); }

  int run(const std::vector<std::string>& argv, const kestrel::OpenFile* input, const kestrel::OpenFile* output) override {
    kestrel::replace_this_process(argv, input, output);
  }
};

const char kUsage[] = "usage: kestrel-command /C command-line\n";

const char kHelp[] =
    "\n"
    "Runs one DOS command line on the drives of KESTREL_DRIVES (C: is the folder\n"
    "it starts in unless that is set) and ends with the command's exit status.\n"
    "The built-in commands are DIR and COPY; any other first word runs the\n"
    "program of that name. > FILE, >> FILE and < FILE redirect. kestrel runs\n"
    "the same interpreter inside itself. See kestrel-command(1).\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n";

// Writes what --help or --version shows: 0, or 1 when it cannot be written.
int print(const std::string& text) {
  int err = kestrel::write_all(kestrel::StandardStream::kOutput, text);
  if (err == 0) return 0;
  kestrel::write_all(kestrel::StandardStream::kError, "kestrel-command: write error: " + kestrel::Status::from_host(err).text() + "\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  kestrel::hold_closed_standard_streams();
  // The words as the host gives them: on Windows, read as UTF-16.
  std::vector<std::string> words = kestrel::program_arguments(argc, argv);
  std::string first = words.size() > 1 ? words[1] : "";
  if (first == "--help" || first == "-h") return print(std::string(kUsage) + kHelp);
  if (first == "--version" || first == "-V")
    return print(std::string("kestrel-command ") + kestrel::kVersion + "\n" + kestrel::kLicenceNotice);
  if (first.size() < 2 || first[0] != '/' || (first[1] != 'C' && first[1] != 'c')) {
    kestrel::write_all(kestrel::StandardStream::kError, kUsage);
    return 1;
  }
  // The command tail is everything after /C, as one line.
  std::string line = first.substr(2);
  for (size_t i = 2; i < words.size(); ++i) {
    if (!line.empty()) line += ' ';
    line += words[i];
  }
  // The environment is read here, once, and handed down.
  kestrel::Environment env = kestrel::Environment::of_this_process();
  auto files = kestrel::make_host_file_system(kestrel::host_file_system_options(env));
  kestrel::Drives drives = kestrel::Drives::from_environment(env, *files);
  ProcessConsole console;
  return kestrel::command::interpret(line, drives, env, console);
}
