// kestrel-command, the bundled command interpreter: "kestrel-command /C LINE"
// runs one command line and ends with its exit status.
#include <cstdio>
#include <string>

#include "platform/command/interpreter.h"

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
  return kestrel::command::interpret(line);
}
