// Running one command line: its redirections are set up on standard input
// and output, then the first word picks a built-in command or names a
// program to start.
#pragma once

#include <string_view>

namespace kestrel::command {

// Returns the command's exit status. A program that starts takes over the
// process and this does not return.
int interpret(std::string_view line);

}  // namespace kestrel::command
