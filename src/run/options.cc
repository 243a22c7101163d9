/*
 * Turns the command line into an Options record, and writes the usage and help texts from the same
 * table. The parser sees the forms in kOptions and answers with row indexes; each index leads back
 * to the row whose apply function stores the value or returns a refusal. Refusals are ranked: a
 * parser mistake first, then an operand, then a refused value, then options that clash. Callers
 * must look at the error before they use the options, since those applied before a refusal stay
 * set.
 */
#include "run/options.h"

#include <algorithm>
#include <array>

#include "core/text_line.h"
#include "run/command_line.h"

namespace kestrel {

namespace {

// An empty string from apply means the value was accepted. Rows that take no value are handed an
// empty one and ignore it.
struct OptionRow {
  OptionForm form;
  const char* help;  // its line in --help
  // Records the option; returns the message for a value it refuses.
  std::string (*apply)(Options& options, const std::string& value);
};

// A whole number of seconds, up to 999,999,999 (more than 31 years).
std::string read_wait_limit(Options& o, const std::string& value) {
  // The empty test is needed because find_first_not_of also returns npos for "", which would let
  // "--wait-limit=" through to stoll. Signs and spaces are refused too, so "-5" never becomes a
  // limit.
  bool digits = !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
  std::string shown = bounded_piece(value);
  if (!digits) return "--wait-limit takes a whole number of seconds, not '" + shown + "'";
  // Counts characters, leading zeros included. The cap also keeps stoll below from throwing on a
  // number out of its range.
  if (value.size() > 9)
    return "--wait-limit takes at most nine digits (999999999 seconds, more than 31 years), not '" + shown + "'";
  // Read as decimal, so "010" is ten seconds. "0" sets a limit of zero, which differs from leaving
  // wait_limit unset.
  o.wait_limit = std::chrono::seconds(std::stoll(value));
  return {};
}

// A row's position is the index the parser reports, and also its place in the usage line and the
// help.
const OptionRow kOptions[] = {
    {{"quiet", 'q', nullptr}, "no screen and no progress bar wait on a terminal",
     [](Options& o, const std::string&) { o.quiet = true; return std::string(); }},
    {{"help", 'h', nullptr}, "show this help and exit",
     [](Options& o, const std::string&) { o.help = true; return std::string(); }},
    {{"version", 'V', nullptr}, "show the version and exit",
     [](Options& o, const std::string&) { o.version = true; return std::string(); }},
    {{"check", 0, nullptr}, "go through every tray as a run would and report\n"
                            "every problem; change nothing, draw nothing",
     [](Options& o, const std::string&) { o.check = true; return std::string(); }},
    {{"status", 0, nullptr}, "list each tray: its order, the slide its state\n"
                             "file names, the slide that comes next and its\n"
                             "destination; change nothing",
     [](Options& o, const std::string&) { o.status = true; return std::string(); }},
    {{"wait-limit", 0, "SECONDS"}, "wait at most SECONDS for a held destination or tray", read_wait_limit},
    {{"user", 0, "NAME"}, "act as the user NAME (a name or number) throughout:\n"
                          "root's way to rotate a home that user keeps",
     [](Options& o, const std::string& value) {
       // "--user=" arrives here as an empty value; stored, it would count as a user being set.
       if (value.empty()) return std::string("--user takes a user name or number");
       o.user = value;
       return std::string();
     }},
};

// The word an option is written as: "--name", "--name=VALUE".
std::string long_form(const OptionForm& option) {
  std::string form = std::string("--") + option.long_name;
  if (option.value_name) form += std::string("=") + option.value_name;
  return form;
}

// Records a --help or a --version among `parsed`'s options.
void note_help_and_version(const ParsedCommandLine& parsed, Options& options) {
  // Other options are passed over unapplied, so a bad value among them cannot hide the help.
  for (const ParsedOption& option : parsed.options) {
    std::string_view name = kOptions[option.which].form.long_name;
    if (name == "help" || name == "version") kOptions[option.which].apply(options, option.value);
  }
}

}  // namespace

ReadOptions read_options(int argc, char* const* argv) {
  std::array<OptionForm, std::size(kOptions)> forms;
  std::transform(std::begin(kOptions), std::end(kOptions), forms.begin(), [](const OptionRow& r) { return r.form; });
  ParsedCommandLine parsed = parse_command_line(argc, argv, forms);
  ReadOptions read;
  // --help, then --version, win over whatever else the line holds: a
  // mistake, an operand, and an option after an operand, which for a run
  // ends the options. Each word after the first operand is read on its own,
  // up to a "--", unless the operands came after one.
  note_help_and_version(parsed, read.options);
  // The parser stops at the first operand and keeps every word from there on, so the count gives
  // its index: "kestrel -q A --help" has argc 4 and two operands, hence 2, and the loop reads
  // argv[3].
  size_t first_operand = static_cast<size_t>(argc) - parsed.operands.size();
  // For "kestrel -- --help" the first operand is 2 and argv[1] is "--", so --help stays an
  // operand.
  bool after_dashes = first_operand > 1 && std::string_view(argv[first_operand - 1]) == "--";
  for (size_t i = first_operand + 1; !after_dashes && i < static_cast<size_t>(argc); ++i) {
    if (std::string_view(argv[i]) == "--") break;
    // Standing alone, the word has no next word to take as a value: in "A --user --help" the last
    // word still asks for help. Mistakes found here are dropped.
    char* word[] = {argv[0], argv[i], nullptr};
    note_help_and_version(parse_command_line(2, word, forms), read.options);
  }
  if (read.options.help || read.options.version) return read;
  if (!parsed.error.empty()) {
    read.error = parsed.error;
    return read;
  }
  if (!parsed.operands.empty()) {
    read.error = "unexpected argument '" + parsed.operands.front() + "'";
    return read;
  }
  // Applied in the order given, so a repeated option keeps its last value.
  for (const ParsedOption& option : parsed.options) {
    read.error = kOptions[option.which].apply(read.options, option.value);
    if (!read.error.empty()) return read;
  }
  if (read.options.check && read.options.status) read.error = "--check and --status cannot be used together";
  return read;
}

std::string usage_line() {
  std::string flags;
  std::string rest;
  for (const OptionRow& row : kOptions) {
    const OptionForm& option = row.form;
    if (option.short_name && !option.value_name)
      flags += option.short_name;
    else if (option.short_name)
      rest += std::string(" [-") + option.short_name + " " + option.value_name + "]";
    else
      rest += " [" + long_form(option) + "]";
  }
  std::string line = "usage: kestrel";
  if (!flags.empty()) line += " [-" + flags + "]";
  return line + rest + "\n";
}

std::string help_text() {
  size_t width = 0;
  for (const OptionRow& row : kOptions) width = std::max(width, long_form(row.form).size());
  std::string options;
  for (const OptionRow& row : kOptions) {
    std::string form = long_form(row.form);
    options += row.form.short_name ? std::string("  -") + row.form.short_name + ", " : std::string(6, ' ');
    // A help text of several lines has them all in the help column.
    std::string help = row.help;
    // The search resumes just past each newline, over the inserted spaces, so it ends. With
    // "--wait-limit=SECONDS" the widest form at 20, the indent is 28.
    for (size_t at = 0; (at = help.find('\n', at)) != std::string::npos; at += 1)
      help.insert(at + 1, std::string(6 + width + 2, ' '));
    // The width is the longest form's, so the subtraction cannot wrap: "--help" gets 16 spaces.
    options += form + std::string(width - form.size() + 2, ' ') + help + "\n";
  }
  return usage_line() +
         "\n"
         "Run in the folder that holds KESTREL.CFG: for every slide tray named there,\n"
         "choose the tray's next slide, record it in the tray's state file, show the\n"
         "status screen and copy the slide over the tray's destination.\n"
         "\n"
         "Options:\n" +
         options +
         "\n"
         "Settings:\n"
         "  KESTREL_DRIVES  drive letters over host folders, e.g. C=/srv/pc;D=/media/show\n"
         "                  (unset: C: is the folder kestrel starts in)\n"
         "  COMSPEC         the command interpreter, a DOS path (default: the bundled\n"
         "                  kestrel-command beside kestrel)\n"
         "  NO_COLOR        when set and not empty, the screen is drawn without colour\n"
         "\n"
         "On a terminal the progress bar takes about 1.5 seconds a tray; -q skips it.\n"
         "\n"
         "Exit status: 0 after a normal run or a check that found nothing, 1 after the\n"
         "error screen or a check that found a problem, 2 after a command line or a\n"
         "drive table that is refused, 3 after an unhandled failure. See kestrel(1).\n";
}

}  // namespace kestrel
