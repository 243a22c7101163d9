// Whether the screen is drawn on the standard output, and how: only on a
// terminal that can show it (one that names itself in TERM, is not "dumb"
// and has at least 80 columns and 24 rows), in colour unless NO_COLOR asks
// otherwise, in the character set of the user's locale. Anywhere else kestrel
// runs as it does without a terminal: nothing drawn, no wait, failures as a
// line on standard error.
#pragma once

#include <optional>
#include <string>

#include "host/terminal_facts.h"

namespace kestrel {

// How to draw on a terminal that can show the screen.
struct TerminalProfile {
  bool colour = true;
  std::string codeset = "UTF-8";
};

// Every row kestrel writes lies within 80x24, the usual size of a terminal.
constexpr int kLeastRows = 24;
constexpr int kLeastColumns = 80;

std::optional<TerminalProfile> choose_terminal(const TerminalFacts& facts);

}  // namespace kestrel
