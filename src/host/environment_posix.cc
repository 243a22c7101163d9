// The environment of a POSIX process: environ.
#include "host/environment.h"

extern char** environ;

namespace kestrel {

Environment Environment::of_this_process() {
  std::vector<std::string> entries;
  for (char** e = environ; e && *e; ++e) entries.emplace_back(*e);
  return Environment(std::move(entries));
}

}  // namespace kestrel
