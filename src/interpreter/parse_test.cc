// The command-line splitter, case by case and on random bytes.
#include "interpreter/parse.h"

#include <gtest/gtest.h>

#include <random>

namespace kestrel::command {
namespace {

using R = Redirection;

// Tests the splitter with a table of lines and their expected parses, and with random lines that
// must not lose text. show writes a parse as one string, words first and then redirections, so a
// failed comparison can be read at once. The brackets keep empty words and targets visible: "X >"
// becomes "[X] >[]".
std::string show(const CommandLine& c) {
  std::string out;
  for (const auto& w : c.words) out += "[" + w + "]";
  for (const auto& r : c.redirections)
    out += std::string(r.kind == R::kInput ? " <" : r.kind == R::kAppend ? " >>" : " >") + "[" + r.target + "]";
  return out;
}

TEST(ParseCommandLine, WordsQuotesAndRedirections) {
  // Words after a redirection's target still belong to the command, and an operator that directly
  // follows another leaves the first with an empty target.
  struct Case {
    std::string line;
    std::vector<std::string> words;
    std::vector<R> redirections;
  } cases[] = {
      {"", {}, {}},
      {"   \t ", {}, {}},
      {"DIR *. > ~DIR.TMP", {"DIR", "*."}, {{R::kOutput, "~DIR.TMP"}}},
      {"DIR *.>~DIR.TMP", {"DIR", "*."}, {{R::kOutput, "~DIR.TMP"}}},
      {"COPY /Y /V C:\\TRAYS\\PIC2.GIF D:\\SHOW\\NOW.GIF > NUL",
       {"COPY", "/Y", "/V", "C:\\TRAYS\\PIC2.GIF", "D:\\SHOW\\NOW.GIF"},
       {{R::kOutput, "NUL"}}},
      {"COPY /Y /V \"C:\\MY TRAYS\\PIC 2.GIF\" \"D:\\SHOW\\NOW.GIF\" >NUL",
       {"COPY", "/Y", "/V", "C:\\MY TRAYS\\PIC 2.GIF", "D:\\SHOW\\NOW.GIF"},
       {{R::kOutput, "NUL"}}},
      {"  lead   and\ttrail  ", {"lead", "and", "trail"}, {}},
      {"a\"b c\"d", {"ab cd"}, {}},
      {"\"\" x", {"", "x"}, {}},
      {"\"> inside\" quotes", {"> inside", "quotes"}, {}},
      {"unbalanced \"quote runs on > to the end", {"unbalanced", "quote runs on > to the end"}, {}},
      {"LOG >> OUT.TXT", {"LOG"}, {{R::kAppend, "OUT.TXT"}}},
      {"SORT<IN.TXT>OUT.TXT", {"SORT"}, {{R::kInput, "IN.TXT"}, {R::kOutput, "OUT.TXT"}}},
      {"X > \"MY LOG.TXT\" y", {"X", "y"}, {{R::kOutput, "MY LOG.TXT"}}},
      {"X >", {"X"}, {{R::kOutput, ""}}},
      {"X > > Y", {"X"}, {{R::kOutput, ""}, {R::kOutput, "Y"}}},
      {">>>", {}, {{R::kAppend, ""}, {R::kOutput, ""}}},
      {"\x9E-GUARD.COM", {"\x9E-GUARD.COM"}, {}},
  };
  for (const auto& k : cases) {
    CommandLine got = parse_command_line(k.line);
    CommandLine want{k.words, k.redirections};
    EXPECT_EQ(show(got), show(want)) << "line: " << k.line;
  }
}

TEST(ParseCommandLine, AnyBytesParseWithoutLosingText) {
  // The fixed seed gives the same lines on every run, so a failure can be repeated.
  std::mt19937 random(7);
  // A list of characters rather than a string literal, so no closing NUL is added; the '\0' in it
  // is there to be drawn like the others.
  const char alphabet[] = {'a', ' ', '\t', '"', '>', '<', '\\', '\0', '\x9e', ':'};
  for (int round = 0; round < 5000; ++round) {
    std::string line(random() % 40, ' ');
    for (char& c : line) c = alphabet[random() % sizeof alphabet];
    CommandLine c = parse_command_line(line);
    size_t kept = 0;
    for (const auto& w : c.words) kept += w.size();
    for (const auto& r : c.redirections) kept += r.target.size();
    size_t letters = 0;
    // Counts the bytes that are neither blanks, quotes nor operators; these must end up in a word
    // or a target.
    for (char ch : line) letters += (ch == 'a' || ch == '\\' || ch == '\0' || ch == '\x9e' || ch == ':');
    // Not an equality, because quotes also keep blanks and operators as text: "a >" within quotes
    // has one such byte but keeps three.
    EXPECT_LE(letters, kept) << "line: " << line;  // no ordinary byte is dropped
  }
}

}  // namespace
}  // namespace kestrel::command
