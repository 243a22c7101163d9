// The command runner kestrel uses. The interpreter is the program that
// COMSPEC names, a DOS path in the drive table; without COMSPEC it is the
// bundled kestrel-command beside the running executable. It is started
// directly (never through a shell) with the arguments "/C" and the command
// line, and whatever it prints lands on the text screen at the cursor, as a
// DOS program's output would. The bundled interpreter gives the same output
// and status without a process of its own.
#pragma once

#include <memory>
#include <string>

#include "host/environment.h"
#include "pc/command_runner.h"
#include "pc/drives.h"
#include "pc/screen.h"

namespace kestrel {

// The host path of the bundled interpreter: kestrel-command beside this executable.
std::string bundled_interpreter_path();

// The runner that draws the output on `screen`, COMSPEC, PATH and a child's
// environment taken from `env`, which must outlive it. The interpreter at host path
// `bundled`, under whatever name COMSPEC gives it, runs inside this process
// (sparing a process start per command) and starts the programs a command
// names; any other interpreter is started as a process.
std::unique_ptr<CommandRunner> make_process_runner(Drives& drives, Screen& screen, const Environment& env,
                                                   std::string bundled = bundled_interpreter_path());

}  // namespace kestrel
