#include "pc/terminal_choice.h"

namespace kestrel {

std::optional<TerminalProfile> choose_terminal(const TerminalFacts& facts) {
  if (!facts.is_terminal || !facts.term || facts.term->empty() || *facts.term == "dumb") return std::nullopt;
  // A terminal that does not tell its size (a serial line, say) is taken to
  // have the usual one.
  bool size_known = facts.rows > 0 && facts.columns > 0;
  if (size_known && (facts.rows < kLeastRows || facts.columns < kLeastColumns)) return std::nullopt;
  TerminalProfile profile;
  profile.colour = !facts.no_color || facts.no_color->empty();
  profile.codeset = facts.codeset;
  return profile;
}

}  // namespace kestrel
