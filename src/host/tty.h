// The terminal as the operating system offers it: whether a stream is one,
// a key press, and what to leave on it when a signal ends the process. The
// drawing itself is in terminal.h.
#pragma once

#include <chrono>
#include <string_view>

#include "host/standard_stream.h"

namespace kestrel {

// Whether `stream` is a terminal.
bool is_terminal(StandardStream stream);

// Waits for one key on standard input, read raw and without echo, after a
// pause of `pause`; keys typed before the pause ends are dropped, and none
// is echoed, during the pause either. False at once if it is no terminal.
bool wait_for_key_press(std::chrono::milliseconds pause);

// The number of times the terminal's size has changed since the first call;
// it only grows. Cheap enough to ask before every draw.
unsigned long terminal_size_changes();

// On SIGINT, SIGTERM and SIGHUP: write what was last remembered and end
// with status 128 + the signal number.
void restore_terminal_on_signals();
// What the handler writes, and where; kept up to date at every draw, so the
// handler only has to write it. At most 63 bytes.
void remember_for_signals(StandardStream stream, std::string_view bytes);
void forget_for_signals();

}  // namespace kestrel
