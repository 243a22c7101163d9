// What the host says about a stream and the user's settings that decide
// whether and how the screen is drawn on it.
#pragma once

#include <optional>
#include <string>

#include "host/environment.h"
#include "host/standard_stream.h"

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

// The facts for `fd`: the size from the terminal itself, never from
// variables; TERM and NO_COLOR from `env`; the codeset after the locale is
// taken into effect.
TerminalFacts terminal_facts(StandardStream stream, const Environment& env);

// The size of the terminal on `fd` as it says it now; false when it does not.
bool terminal_size(StandardStream stream, int* rows, int* columns);

}  // namespace kestrel
