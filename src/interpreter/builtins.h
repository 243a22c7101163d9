// The interpreter's built-in commands, one per source file, behind a small
// table looked up by name in any letter case. Every command writes its
// output and its complaints to the command's output, one CR LF line at a
// time, so that "> NUL" silences all of it, and returns the exit status.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/atomic_file.h"
#include "pc/drives.h"
#include "host/failure.h"
#include "interpreter/interpreter.h"

namespace kestrel::command {

using Arguments = std::vector<std::string>;

// What one command line runs with: its drives, its environment, its
// console, and the files its redirections opened (none where it has none).
struct Session {
  Drives& drives;
  const Environment& environment;
  Console& console;
  OpenFile* input = nullptr;
  OpenFile* output = nullptr;
  // The output goes to the null device: a built-in's is thrown away without
  // opening it.
  bool discard_output = false;
  // The first write to the redirected output that failed (a full disk);
  // nothing more is written there.
  Status output_failure{};
  // The search that serves the run's commands; none: a search of its own.
  ProgramSearch* programs = nullptr;

  // Writes `line` and CR LF to the command's output.
  void say(std::string_view line);
};

using Builtin = int (*)(Session& session, const Arguments& args);

// The built-in called `name`, or nullptr.
Builtin find_builtin(std::string_view name);

int dir_command(Session& session, const Arguments& args);
int copy_command(Session& session, const Arguments& args);

// Runs the program `name` found in the current directory or on PATH
// (program_search.h) through the session's console and returns its exit
// status.
int run_program(Session& session, const std::string& name, const Arguments& args);

// Fails as `operation` on `host` with `status`, the outcome of making the
// file: a file that cannot be made for lack of its folder is a path problem.
[[noreturn]] void fail_making(std::string_view operation, const std::string& host, const Status& status);

// Fails as fail_making does unless the file could be replaced whole;
// `found` gets what was found of it (replaceable). `own`: the look at the
// name just made, where there is one (replaceable).
void require_replaceable(Drives& drives, std::string_view operation, const std::string& host,
                         Links links = Links::kFollow, ReplacementTarget* found = nullptr,
                         const FileStatus* own = nullptr);

// The message for a failure: the DOS text of its errno, or its own text.
std::string message_for(const std::exception& failure);

}  // namespace kestrel::command
