/*
 * Paces repeated attempts at a held file. start_waiting clears the start time kept in RunState,
 * and the next wait_once_more sets it, so later calls measure from that attempt.
 */
#include "present/waiting.h"

#include <string>

#include "core/error_trap.h"
#include "core/messages.h"
#include "core/text_line.h"

namespace kestrel {

namespace {

constexpr std::string_view kWaitMessage = " \xAE\xAE\xAE The destination file is open ... Please wait! \xAF\xAF\xAF ";

// Another program may hold the file for minutes; look again this often,
// asleep in between.
constexpr auto kRetryPause = std::chrono::milliseconds(100);

void show_wait_message(Screen& screen) {
  screen.move_cursor(6, 13);
  screen.set_colours(30, 5);
  screen.print_line(kWaitMessage);
  screen.set_colours(15, 1);
  // Sent out now, since the caller sleeps next.
  screen.flush();
}

}  // namespace

void start_waiting(RunState& s) { s.waiting_since_ns.reset(); }

void wait_once_more(RunState& s, std::string_view line) {
  FileSystem& files = s.drives.files();
  int64_t now = files.now_ns();
  if (!s.waiting_since_ns) {
    s.waiting_since_ns = now;
    if (!s.screen.on_terminal()) write_text_line(StandardStream::kError, "kestrel: " + std::string(line));
  }
  // Tested before the pause, so a limit of zero ends the run at the first attempt: 0 ns waited
  // already reaches it.
  if (s.wait_limit && std::chrono::nanoseconds(now - *s.waiting_since_ns) >= *s.wait_limit)
    fail_with_message(s, messages::kSharing);
  show_wait_message(s.screen);
  files.sleep(kRetryPause);
}

}  // namespace kestrel
