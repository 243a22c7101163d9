// Parses arbitrary bytes as an interpreter command line. Any input parses;
// the words and targets never keep a quote; every byte that is not a quote,
// blank or redirection operator lands in exactly one word or target; and the
// result, written back with every word and target quoted, parses the same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "pc/drives.h"
#include "interpreter/parse.h"
#include "pc/letter_case.h"

namespace {

using kestrel::command::CommandLine;
using kestrel::command::Redirection;

bool is_separator(char c) { return c == '"' || c == ' ' || c == '\t' || c == '<' || c == '>'; }

size_t ordinary_bytes(std::string_view text) {
  size_t count = 0;
  for (char c : text) count += !is_separator(c);
  return count;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

std::string written_back(const CommandLine& parsed) {
  std::string line;
  for (const auto& word : parsed.words) line += quoted(word) + " ";
  for (const auto& r : parsed.redirections) {
    line += r.kind == Redirection::kInput ? "<" : r.kind == Redirection::kAppend ? ">>" : ">";
    line += quoted(r.target) + " ";
  }
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view line(reinterpret_cast<const char*>(data), size);
  CommandLine parsed = kestrel::command::parse_command_line(line);

  size_t ordinary = 0;
  for (const auto& word : parsed.words) {
    if (word.find('"') != std::string::npos) abort();
    ordinary += ordinary_bytes(word);
  }
  for (const auto& r : parsed.redirections) {
    if (r.target.find('"') != std::string::npos) abort();
    ordinary += ordinary_bytes(r.target);
    bool nul = kestrel::names_null_device(r.target);
    if (kestrel::names_null_device(kestrel::upper_case(r.target)) != nul) abort();
  }
  if (ordinary != ordinary_bytes(line)) abort();

  CommandLine again = kestrel::command::parse_command_line(written_back(parsed));
  if (again.words != parsed.words || again.redirections != parsed.redirections) abort();
  return 0;
}
