// The three streams a process starts with. Code above the host names them
// so, never by the host's numbers for them; writes to them, whether one is
// a terminal and what it is go through write_all.h, tty.h and
// terminal_facts.h.
#pragma once

namespace kestrel {

enum class StandardStream { kInput = 0, kOutput = 1, kError = 2 };

}  // namespace kestrel
