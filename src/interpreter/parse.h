// Splitting one command line into the command's words and its redirections.
// Words are separated by blanks; double quotes group blanks into a word and
// are dropped. Outside quotes, ">", ">>" and "<" start a redirection whose
// target is the next word, with or without a blank in between. Any input
// parses: an unbalanced quote simply runs to the end of the line, and an
// operator with nothing after it gets an empty target.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrel::command {

struct Redirection {
  enum Kind { kOutput, kAppend, kInput };
  Kind kind = kOutput;
  std::string target;
  bool operator==(const Redirection&) const = default;
};

struct CommandLine {
  std::vector<std::string> words;
  std::vector<Redirection> redirections;
};

CommandLine parse_command_line(std::string_view line);

}  // namespace kestrel::command
