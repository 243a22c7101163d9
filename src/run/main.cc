// kestrel: rotates the slides of every tray named in KESTREL.CFG, in the
// folder it is started in.
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/channels.h"
#include "platform/drives.h"
#include "platform/interpreter/process_runner.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "platform/tty.h"
#include "run/run_driver.h"

#ifndef KESTREL_VERSION
#define KESTREL_VERSION "unknown"
#endif

namespace {

constexpr const char* kUsage = "usage: kestrel [--help | --version]\n";

constexpr const char* kHelp =
    "usage: kestrel [--help | --version]\n"
    "\n"
    "Run in the folder that holds KESTREL.CFG: for every slide tray named there,\n"
    "choose the tray's next slide, record it in the tray's state file, show the\n"
    "status screen and copy the slide over the tray's destination.\n"
    "\n"
    "Settings:\n"
    "  KESTREL_DRIVES  drive letters over host folders, e.g. C=/srv/pc;D=/media/show\n"
    "                  (C: is / unless set)\n"
    "  COMSPEC         the command interpreter, a DOS path (default: the bundled\n"
    "                  kestrel-command beside kestrel)\n"
    "\n"
    "Exit status: 0 after a normal run, 1 after the error screen, 2 after an\n"
    "unhandled failure. See kestrel(1).\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace kestrel;
  if (argc > 1) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
      std::printf("kestrel %s\n", KESTREL_VERSION);
      return 0;
    }
    std::fputs(kUsage, stderr);
    return 2;
  }
  Drives drives = Drives::from_environment();
  Channels channels(drives);
  std::unique_ptr<Terminal> terminal;
  if (is_terminal(1)) terminal = std::make_unique<Terminal>(1);
  Screen screen(std::move(terminal));
  restore_terminal_on_signals();
  auto commands = make_process_runner(drives, screen);
  RunState state(drives, channels, screen, *commands);
  return run_rotation(state);
}
