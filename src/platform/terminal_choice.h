// Whether the screen is drawn on the standard output, and how: only on a
// terminal that can show it (one that names itself in TERM, is not "dumb"
// and has at least 80 columns and 24 rows), in colour unless NO_COLOR asks
// otherwise, in the character set of the user's locale. Anywhere else kestrel
// runs as it does without a terminal: nothing drawn, no wait, failures as a
// line on standard error.
#pragma once

#include <optional>
#include <string>

namespace kestrel {

// What the host says about a stream and the user's settings.
struct TerminalFacts {
  bool is_terminal = false;
  std::optional<std::string> term;      // TERM, if set
  std::optional<std::string> no_color;  // NO_COLOR, if set
  int rows = 0;                         // 0 when the terminal does not say
  int columns = 0;
  std::string codeset;                  // the locale's
};

// How to draw on a terminal that can show the screen.
struct TerminalProfile {
  bool colour = true;
  std::string codeset = "UTF-8";
};

// Every row kestrel writes lies within 80x24, the usual size of a terminal.
constexpr int kLeastRows = 24;
constexpr int kLeastColumns = 80;

std::optional<TerminalProfile> choose_terminal(const TerminalFacts& facts);

// The facts for `fd`: the size from the terminal itself, never from
// variables; the codeset after the locale is taken into effect.
TerminalFacts terminal_facts(int fd);

}  // namespace kestrel
