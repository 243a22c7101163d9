// The command line's parser: a word at a time, as GNU getopt_long reads
// options that stop at the first operand, with its messages.
#include "run/command_line.h"

#include <string_view>

namespace kestrel {

namespace {

class Parser {
 public:
  Parser(int argc, char* const* argv, std::span<const OptionForm> forms) : argc_(argc), argv_(argv), forms_(forms) {}

  ParsedCommandLine parse() {
    int i = 1;
    while (i < argc_) {
      std::string_view word = argv_[i];
      if (word == "--") {
        ++i;
        break;
      }
      if (word.size() < 2 || word[0] != '-') break;  // "-" alone is an operand
      i = word[1] == '-' ? long_option(i) : short_options(i);
    }
    for (; i < argc_; ++i) parsed_.operands.emplace_back(argv_[i]);
    return std::move(parsed_);
  }

 private:
  // "--name", "--name=VALUE" or "--name VALUE", the name or any prefix of it
  // that no other option begins with. A mistake names the option as it was
  // typed, less any "=VALUE". Returns the index of the next word.
  int long_option(int i) {
    std::string_view body = std::string_view(argv_[i]).substr(2);
    size_t equals = body.find('=');
    std::string_view name = body.substr(0, equals);
    std::string typed = "--" + std::string(name);
    size_t found = forms_.size();
    size_t prefixed = 0;
    for (size_t f = 0; f < forms_.size(); ++f) {
      std::string_view long_name = forms_[f].long_name;
      if (long_name == name) {
        found = f;
        prefixed = 1;
        break;
      }
      if (long_name.starts_with(name)) {
        if (prefixed++ == 0) found = f;
      }
    }
    if (prefixed == 0) return mistake("unrecognized option '" + typed + "'", i + 1);
    if (prefixed > 1) return mistake("option '" + typed + "' is ambiguous", i + 1);
    const OptionForm& form = forms_[found];
    if (equals != std::string_view::npos) {
      if (!form.value_name) return mistake("option '" + typed + "' doesn't allow an argument", i + 1);
      parsed_.options.push_back({found, std::string(body.substr(equals + 1))});
      return i + 1;
    }
    if (!form.value_name) {
      parsed_.options.push_back({found, ""});
      return i + 1;
    }
    // The next word is the value, whatever it looks like ("--", "-5").
    if (i + 1 >= argc_) return mistake("option '" + typed + "' requires an argument", i + 1);
    parsed_.options.push_back({found, argv_[i + 1]});
    return i + 2;
  }

  // "-abc": each letter an option; one that takes a value takes the rest of
  // the word, or the next word when the rest is empty.
  int short_options(int i) {
    std::string_view word = argv_[i];
    for (size_t at = 1; at < word.size(); ++at) {
      char letter = word[at];
      size_t found = 0;
      while (found < forms_.size() && forms_[found].short_name != letter) ++found;
      if (found == forms_.size()) {
        mistake("invalid option -- '" + std::string(1, letter) + "'");
        continue;  // the letters after it are read on
      }
      if (!forms_[found].value_name) {
        parsed_.options.push_back({found, ""});
        continue;
      }
      if (at + 1 < word.size()) {
        parsed_.options.push_back({found, std::string(word.substr(at + 1))});
        return i + 1;
      }
      if (i + 1 >= argc_) return mistake("option '-" + std::string(1, letter) + "' requires an argument", i + 1);
      parsed_.options.push_back({found, argv_[i + 1]});
      return i + 2;
    }
    return i + 1;
  }

  // Keeps the first mistake; the words after it are read on, so that a
  // caller may let a --help among them win. Returns the index of the next word.
  int mistake(std::string text, int next = 0) {
    if (parsed_.error.empty()) parsed_.error = std::move(text);
    return next;
  }

  int argc_;
  char* const* argv_;
  std::span<const OptionForm> forms_;
  ParsedCommandLine parsed_;
};

}  // namespace

ParsedCommandLine parse_command_line(int argc, char* const* argv, std::span<const OptionForm> forms) {
  return Parser(argc, argv, forms).parse();
}

}  // namespace kestrel
