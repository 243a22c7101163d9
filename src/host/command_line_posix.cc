// The command line through getopt_long, with its own messages turned off so
// that every message says "kestrel:" however the program was named.
#include <getopt.h>

#include "host/command_line.h"

namespace kestrel {

namespace {

// The word of the option that getopt_long stopped at: "--name" without any
// "=value", or "-x".
std::string option_word(char* const* argv, int index, int short_name) {
  std::string word = argv[index];
  if (word.starts_with("--")) return word.substr(0, word.find('='));
  return std::string("-") + static_cast<char>(short_name);
}

// How many long options begin with `prefix`.
size_t matches(std::span<const OptionForm> forms, std::string_view prefix) {
  size_t count = 0;
  for (const OptionForm& form : forms) count += std::string_view(form.long_name).starts_with(prefix);
  return count;
}

// The message for the word getopt_long refused with `c` (':' or '?').
std::string mistake(char* const* argv, int word, int c, std::span<const OptionForm> forms) {
  bool is_long = std::string_view(argv[word]).starts_with("--");
  std::string what = option_word(argv, word, optopt);
  if (c == ':') return "option '" + what + "' requires an argument";
  if (is_long && optopt != 0) return "option '" + what + "' doesn't allow an argument";
  if (is_long && matches(forms, what.substr(2)) > 1) return "option '" + what + "' is ambiguous";
  if (is_long) return "unrecognized option '" + what + "'";
  return "invalid option -- '" + std::string(1, static_cast<char>(optopt)) + "'";
}

}  // namespace

ParsedCommandLine parse_command_line(int argc, char* const* argv, std::span<const OptionForm> forms) {
  // "+": stop at the first operand instead of moving options in front of it;
  // ":": a missing value comes back as ':', not '?'.
  std::string short_options = "+:";
  std::vector<option> long_options;
  for (size_t i = 0; i < forms.size(); ++i) {
    const OptionForm& form = forms[i];
    int has_value = form.value_name ? required_argument : no_argument;
    if (form.short_name) {
      short_options += form.short_name;
      if (form.value_name) short_options += ':';
    }
    long_options.push_back({form.long_name, has_value, nullptr, static_cast<int>(256 + i)});
  }
  long_options.push_back({nullptr, 0, nullptr, 0});

  ParsedCommandLine parsed;
  opterr = 0;
  optind = 0;  // starts getopt_long afresh, as a second parse in one process needs
  for (;;) {
    int before = optind == 0 ? 1 : optind;
    int c = getopt_long(argc, argv, short_options.c_str(), long_options.data(), nullptr);
    if (c == -1) break;
    // getopt_long has moved optind past the word it read, unless it is in
    // the middle of a word of several short options.
    int word = optind > before ? optind - 1 : before;
    if (c == ':' || c == '?') {
      // The first mistake is the one told; the words after it are still
      // read, so that a --help among them is found.
      if (parsed.error.empty()) parsed.error = mistake(argv, word, c, forms);
      continue;
    }
    size_t index = 0;
    if (c >= 256) {
      index = static_cast<size_t>(c - 256);
    } else {
      while (forms[index].short_name != c) ++index;
    }
    parsed.options.push_back({index, optarg && forms[index].value_name ? optarg : ""});
  }
  for (int i = optind; i < argc; ++i) parsed.operands.emplace_back(argv[i]);
  return parsed;
}

}  // namespace kestrel
