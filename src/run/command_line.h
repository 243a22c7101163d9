// Reading a command line of GNU-style options: short ones ("-h", several in
// one word), long ones ("--help", "--wait-limit=30" or "--wait-limit 30",
// any unambiguous prefix), "--" ending the options, and the options ending
// at the first operand too. Every word left over is an operand. The parser
// prints nothing; a mistake comes back as the text of the message a user of
// GNU tools expects ("unrecognized option '--bogus'"), worded alike on every
// host: the parser is the program's own, not the C library's.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace kestrel {

struct OptionForm {
  const char* long_name;   // without the leading "--"
  char short_name;         // 0 for none
  const char* value_name;  // the value it takes ("SECONDS"), or nullptr for none
};

struct ParsedOption {
  size_t which;       // index into the forms given
  std::string value;  // empty for an option without a value
};

struct ParsedCommandLine {
  std::vector<ParsedOption> options;  // in the order given
  std::vector<std::string> operands;  // the words that are not options
  // Empty when every word was understood; otherwise the first mistake. The
  // words after a mistake are still read, and what they hold is in
  // `options` and `operands`.
  std::string error;
};

ParsedCommandLine parse_command_line(int argc, char* const* argv, std::span<const OptionForm> forms);

}  // namespace kestrel
