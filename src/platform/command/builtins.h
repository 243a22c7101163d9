// The interpreter's built-in commands, one per source file, behind a small
// table looked up by name in any letter case. Every command writes its
// output and its complaints to standard output, one CR LF line at a time, so
// that "> NUL" silences all of it, and returns the exit status.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/drives.h"

namespace kestrel::command {

using Arguments = std::vector<std::string>;
using Builtin = int (*)(Drives& drives, const Arguments& args);

// The built-in called `name`, or nullptr.
Builtin find_builtin(std::string_view name);

int dir_command(Drives& drives, const Arguments& args);
int copy_command(Drives& drives, const Arguments& args);

// Runs the program `name` found in the current directory or on PATH; does
// not return when the program starts.
int run_program(Drives& drives, const std::string& name, const Arguments& args);

// Writes `line` and CR LF to standard output.
void say(std::string_view line);

// The message for a failure: the DOS text of its errno, or its own text.
std::string message_for(const std::exception& failure);

}  // namespace kestrel::command
