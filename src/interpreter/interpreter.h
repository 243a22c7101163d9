// Running one command line: its redirections are set up, then the first word
// picks a built-in command or names a program to start.
//
// The console decides where the output goes and how a program starts. The
// kestrel-command process writes to its standard output and lets a program
// take its place; kestrel runs the interpreter inside itself, drawing the
// output on its screen and starting programs as its children, which spares
// a process start for every command.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/environment.h"
#include "host/open_file.h"
#include "pc/drives.h"

namespace kestrel::command {

class Console {
 public:
  virtual ~Console() = default;
  // Shows output that was not redirected.
  virtual void write(std::string_view text) = 0;
  // Runs the program at host path argv[0] with `input` and `output` as its
  // standard input and output (none: the console's own) and returns its exit
  // status. A program that cannot start is a Failure with its errno.
  virtual int run(const std::vector<std::string>& argv, const OpenFile* input, const OpenFile* output) = 0;
};

class ProgramSearch;

// Returns the command's exit status. PATH is taken from `env`. `programs`,
// when given, is the search for programs the commands of a run share
// (program_search.h); without it, the command searches on its own.
int interpret(std::string_view line, Drives& drives, const Environment& env, Console& console,
              ProgramSearch* programs = nullptr);

}  // namespace kestrel::command
