/*
 * Detects terminals, waits for a key, counts window size changes and writes closing bytes when a
 * signal ends the process. Those bytes are stored ahead of time in a static buffer, so the signal
 * handler only has to write them out. Each handler works only once the function that installs it
 * has been called.
 */
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <thread>

#include "host/tty.h"

namespace kestrel {

namespace {

char g_restore[64];
volatile sig_atomic_t g_restore_len = 0;
volatile sig_atomic_t g_restore_fd = -1;

volatile sig_atomic_t g_size_changes = 0;

void on_size_change(int) { g_size_changes = g_size_changes + 1; }

// Calls only write and _exit, both allowed inside a signal handler; SIGTERM, 15, ends the process
// with 143.
void on_signal(int sig) {
  if (g_restore_fd >= 0 && g_restore_len > 0) {
    ssize_t ignored = ::write(g_restore_fd, g_restore, static_cast<size_t>(g_restore_len));
    (void)ignored;
  }
  _exit(128 + sig);
}

}  // namespace

bool is_terminal(StandardStream stream) { return isatty(static_cast<int>(stream)) == 1; }

unsigned long terminal_size_changes() {
  // SIGWINCH counts the changes; calls it interrupts go on (SA_RESTART).
  static const bool watching = [] {
    struct sigaction sa {};
    sa.sa_handler = on_size_change;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    return sigaction(SIGWINCH, &sa, nullptr) == 0;
  }();
  (void)watching;
  return static_cast<unsigned long>(g_size_changes);
}

bool wait_for_key_press(std::chrono::milliseconds pause) {
  termios saved;
  if (tcgetattr(0, &saved) != 0) return false;
  termios raw = saved;
  // ISIG is left as it was, so turning off line mode does not itself stop Ctrl+C from raising
  // SIGINT.
  raw.c_lflag &= ~(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // Without echo from before the pause: a key pressed early is dropped
  // unseen, rather than echoed and then dropped.
  tcsetattr(0, TCSANOW, &raw);
  std::this_thread::sleep_for(pause);
  tcflush(0, TCIFLUSH);
  char key;
  ssize_t ignored = ::read(0, &key, 1);
  (void)ignored;
  tcsetattr(0, TCSANOW, &saved);
  return true;
}

void restore_terminal_on_signals() {
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
}

void remember_for_signals(StandardStream stream, std::string_view bytes) {
  int fd = static_cast<int>(stream);
  // The length drops to zero first, so a signal arriving during the copy writes nothing rather
  // than a half-changed buffer.
  g_restore_len = 0;
  size_t length = bytes.size() < sizeof g_restore ? bytes.size() : sizeof g_restore - 1;
  std::memcpy(g_restore, bytes.data(), length);
  g_restore_len = static_cast<sig_atomic_t>(length);
  g_restore_fd = fd;
}

void forget_for_signals() { g_restore_fd = -1; }

}  // namespace kestrel
