// Starting another program, its output handed to the caller as it comes
// (the text screen draws it as a DOS program's would be), or in this
// process's place.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/failure.h"
#include "host/open_file.h"

namespace kestrel {

// The host path of the program `name` beside the running executable (the
// name alone when that cannot be told).
std::string path_beside_this_program(std::string_view name);

// Whether the file at `path` is a program this process may start.
Status check_runnable(const std::string& path);

// Whether a COMSPEC setting names the system's own command interpreter, as
// the system itself reads the path, whatever the drive table maps: that one
// is passed over for the bundled one (Windows' cmd.exe, whose listings are
// worded in the system's language, so the home folder's probe could not
// read them). Never on POSIX hosts.
bool is_system_interpreter(std::string_view comspec);

// Starts argv[0] with `input` and `output` as its standard input and output
// (none: this process's input, and `shown`), its standard error to `shown`
// and `env` ("NAME=value" entries, see environment.h) its environment,
// hands `shown` what it writes until it ends, and returns its exit status
// (128 + the signal for one a signal ended).
int spawn_onto_screen(std::vector<std::string> argv, const OpenFile* input, const OpenFile* output,
                      std::vector<std::string> env, const std::function<void(std::string_view)>& shown);

// Runs argv[0] in this process's place, with `input` and `output` as its
// standard input and output (none: this process's own). Returns only by
// throwing a Failure, when the program cannot start.
[[noreturn]] void replace_this_process(const std::vector<std::string>& argv, const OpenFile* input,
                                       const OpenFile* output);

}  // namespace kestrel
