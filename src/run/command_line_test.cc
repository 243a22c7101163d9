#include "run/command_line.h"

#include <gtest/gtest.h>

namespace kestrel {
namespace {

const OptionForm kSpecs[] = {
    {"help", 'h', nullptr},
    {"limit", 'l', "SECONDS"},
    {"check", 0, nullptr},
    {"checkout", 0, nullptr},
};

ParsedCommandLine parse(std::vector<std::string> words) {
  words.insert(words.begin(), "kestrel");
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  return parse_command_line(static_cast<int>(words.size()), argv.data(), kSpecs);
}

// The options read, as "index=value" words, then "|" and the operands.
std::string summary(const ParsedCommandLine& p) {
  std::string out;
  for (const auto& o : p.options) out += std::to_string(o.which) + "=" + o.value + " ";
  out += "|";
  for (const auto& w : p.operands) out += " " + w;
  return out;
}

TEST(CommandLine, ReadsEveryFormAnOptionTakes) {
  struct Case {
    std::vector<std::string> words;
    std::string read;
  } cases[] = {
      {{}, "|"},
      {{"-h"}, "0= |"},
      {{"--help"}, "0= |"},
      {{"--he"}, "0= |"},
      {{"--limit=30"}, "1=30 |"},
      {{"--limit", "30"}, "1=30 |"},
      {{"--limit="}, "1= |"},
      {{"-l30"}, "1=30 |"},
      {{"-l", "30"}, "1=30 |"},
      {{"-hl30"}, "0= 1=30 |"},
      {{"--check"}, "2= |"},  // exact beats the longer option it begins
      {{"--checko"}, "3= |"},
      {{"-h", "A", "-h"}, "0= | A -h"},  // the options end at the first operand
      {{"--", "-h"}, "| -h"},
      {{"-"}, "| -"},
      {{""}, "| "},                          // an empty word is an operand
      {{"--limit", "--"}, "1=-- |"},         // a value is the next word, whatever it is
      {{"--limit", "-h"}, "1=-h |"},
      {{"--limit=5=6"}, "1=5=6 |"},          // the value is all after the first "="
      {{"--l", "7", "--h"}, "1=7 0= |"},
      {{"-h", "--", "--", "x"}, "0= | -- x"},  // only the first "--" ends the options
  };
  for (const auto& c : cases) {
    ParsedCommandLine p = parse(c.words);
    std::string name;
    for (const auto& w : c.words) name += w + " ";
    EXPECT_EQ(p.error, "") << name;
    EXPECT_EQ(summary(p), c.read) << name;
  }
}

TEST(CommandLine, NamesEachMistakeAsUsersExpect) {
  struct Case {
    std::vector<std::string> words;
    std::string error;
  } cases[] = {
      {{"--bogus"}, "unrecognized option '--bogus'"},
      {{"--bogus=1"}, "unrecognized option '--bogus'"},
      {{"--che"}, "option '--che' is ambiguous"},
      {{"-x"}, "invalid option -- 'x'"},
      {{"-hx"}, "invalid option -- 'x'"},
      {{"--help=1"}, "option '--help' doesn't allow an argument"},
      {{"--limit"}, "option '--limit' requires an argument"},
      {{"-l"}, "option '-l' requires an argument"},
      {{"-h", "-l"}, "option '-l' requires an argument"},
      // What getopt_long said for each of these, byte for byte.
      {{"--he=1"}, "option '--he' doesn't allow an argument"},  // the option as typed
      {{"--checkout=1"}, "option '--checkout' doesn't allow an argument"},
      {{"--=1"}, "option '--' is ambiguous"},  // an empty name begins every option
      {{"--="}, "option '--' is ambiguous"},
      {{"---"}, "unrecognized option '---'"},
      {{"---help"}, "unrecognized option '---help'"},
      {{"--HELP"}, "unrecognized option '--HELP'"},  // letter case counts
      {{"--h\xc3\xa9"}, "unrecognized option '--h\xc3\xa9'"},
      {{"-\xc3\xa9"}, "invalid option -- '\xc3'"},  // a byte at a time
      {{"-:"}, "invalid option -- ':'"},
      {{"-+"}, "invalid option -- '+'"},
      {{"-?"}, "invalid option -- '?'"},
      {{"-W", "help"}, "invalid option -- 'W'"},
      {{"-h-"}, "invalid option -- '-'"},
      {{"--bogus", "--help"}, "unrecognized option '--bogus'"},  // the first mistake
      {{"--help", "--bogus", "-x"}, "unrecognized option '--bogus'"},
      {{"-x", "--bogus"}, "invalid option -- 'x'"},
      {{"--l=5", "--limit"}, "option '--limit' requires an argument"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse(c.words).error, c.error) << c.words.front();
  }
}

// After a mistake the rest is still read, so that a caller can let --help
// win over it; the first mistake is the one told.
TEST(CommandLine, ReadsOnPastAMistakeAndKeepsTheFirst) {
  ParsedCommandLine bogus_then_help = parse({"--bogus", "-h", "A"});
  EXPECT_EQ(bogus_then_help.error, "unrecognized option '--bogus'");
  EXPECT_EQ(summary(bogus_then_help), "0= | A");
  ParsedCommandLine two = parse({"-x", "--che", "--help"});
  EXPECT_EQ(two.error, "invalid option -- 'x'");
  EXPECT_EQ(summary(two), "0= |");
}

TEST(CommandLine, ASecondParseStartsAfresh) {
  EXPECT_EQ(parse({"-hx"}).error, "invalid option -- 'x'");
  EXPECT_EQ(summary(parse({"-h"})), "0= |");
}

}  // namespace
}  // namespace kestrel
