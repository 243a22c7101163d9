// kestrel-command, the bundled command interpreter: "kestrel-command /C LINE"
// runs one command line and ends with its exit status.
#include <cstdio>
#include <string>

#include "interpreter/interpreter.h"
#include "host/spawn.h"
#include "host/write_all.h"

namespace {

// Output goes to standard output; a program takes the process's place, so
// its exit status is the interpreter's.
class ProcessConsole : public kestrel::command::Console {
 public:
  void write(std::string_view text) override { kestrel::write_all(1, text); }

  int run(const std::vector<std::string>& argv, int input, int output) override {
    kestrel::replace_this_process(argv, input, output);
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::string first = argc > 1 ? argv[1] : "";
  if (first.size() < 2 || first[0] != '/' || (first[1] != 'C' && first[1] != 'c')) {
    std::fputs("usage: kestrel-command /C command-line\n", stderr);
    return 1;
  }
  // The command tail is everything after /C, as one line.
  std::string line = first.substr(2);
  for (int i = 2; i < argc; ++i) {
    if (!line.empty()) line += ' ';
    line += argv[i];
  }
  kestrel::Drives drives = kestrel::Drives::from_environment();
  ProcessConsole console;
  return kestrel::command::interpret(line, drives, console);
}
