// The options kestrel takes. One table lists them, each with its --help
// line; the parser, the usage line and the help's option list all come from
// it, so an option is added in one place.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace kestrel {

// What the command line asked for; a run with nothing set rotates.
struct Options {
  bool help = false;
  bool version = false;
  bool quiet = false;  // no screen and no wait, even on a terminal
  bool check = false;
  bool status = false;
  // --wait-limit: how long to wait for a held destination or tray.
  std::optional<std::chrono::seconds> wait_limit;
  // --user: the user a run as root acts as throughout.
  std::optional<std::string> user;
};

struct ReadOptions {
  Options options;
  std::string error;  // the message for a command line that is refused, without "kestrel: "
};

ReadOptions read_options(int argc, char* const* argv);

// "usage: kestrel [-hV] ...", with a line end.
std::string usage_line();
// What --help prints.
std::string help_text();

}  // namespace kestrel
