#include <sys/ioctl.h>

#include <cstdlib>

#include "host/codeset.h"
#include "host/terminal_facts.h"
#include "host/tty.h"

namespace kestrel {

namespace {

std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace

TerminalFacts terminal_facts(int fd) {
  TerminalFacts facts;
  facts.is_terminal = is_terminal(fd);
  facts.term = variable("TERM");
  facts.no_color = variable("NO_COLOR");
  winsize size{};
  if (facts.is_terminal && ioctl(fd, TIOCGWINSZ, &size) == 0) {
    facts.rows = size.ws_row;
    facts.columns = size.ws_col;
  }
  facts.codeset = locale_codeset();
  return facts;
}

}  // namespace kestrel
