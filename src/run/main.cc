// kestrel: rotates the slides of every tray named in KESTREL.CFG, in the
// folder it is started in.
#include <unistd.h>

#include <memory>

#include "platform/channels.h"
#include "platform/command.h"
#include "platform/drives.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "run/run_driver.h"

int main() {
  using namespace kestrel;
  Drives drives = Drives::from_environment();
  Channels channels(drives);
  std::unique_ptr<Terminal> terminal;
  if (isatty(1)) terminal = std::make_unique<Terminal>(1);
  Screen screen(std::move(terminal));
  restore_terminal_on_signals();
  auto commands = make_process_runner(drives, screen);
  RunState state(drives, channels, screen, *commands);
  return run_rotation(state);
}
