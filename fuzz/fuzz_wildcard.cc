// Matches a pattern against a name, both taken from the input (cut at the
// first LF; without one the input is both), and checks the answer against a
// plain table-driven model of the DOS rules, plus the properties every
// pattern must keep: "*" takes every name, a name is matched by itself, and
// letter case never matters.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "pc/letter_case.h"
#include "pc/wildcard.h"

namespace {

using kestrel::matches_pattern;
using kestrel::upper_case;

// Whether all of `name` fits all of `pattern`, by dynamic programming:
// row[j] tells whether the pattern so far takes the first j bytes.
bool model_glob(std::string_view pattern, std::string_view name) {
  std::vector<char> row(name.size() + 1, 0);
  row[0] = 1;
  for (char p : pattern) {
    std::vector<char> next(name.size() + 1, 0);
    if (p == '*') {
      char any = 0;
      for (size_t j = 0; j <= name.size(); ++j) next[j] = any = any || row[j];
    } else {
      for (size_t j = 1; j <= name.size(); ++j)
        next[j] = row[j - 1] && (p == '?' || upper_case(p) == upper_case(name[j - 1]));
    }
    row.swap(next);
  }
  return row[name.size()];
}

// Whether the pattern ends in the dot that asks for names without one.
bool wants_no_extension(std::string_view pattern) {
  return pattern.size() > 1 && pattern.back() == '.' && pattern != "..";
}

bool model_matches(std::string_view pattern, std::string_view name) {
  if (pattern.empty() || pattern == "*.*") return true;
  if (wants_no_extension(pattern)) {
    if (name.find('.') != std::string_view::npos) return false;
    pattern.remove_suffix(1);
  }
  return model_glob(pattern, name);
}

// A name the pattern must take: each "*" left out, each "?" made a letter.
std::string plain_instance(std::string_view pattern) {
  std::string name;
  for (char c : pattern)
    if (c != '*') name += c == '?' ? 'Q' : c;
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t cut = input.find('\n');
  std::string_view pattern = input.substr(0, cut);
  std::string_view name = cut == std::string_view::npos ? input : input.substr(cut + 1);

  bool got = matches_pattern(pattern, name);
  if (got != model_matches(pattern, name)) abort();
  if (matches_pattern(upper_case(pattern), upper_case(name)) != got) abort();
  if (matches_pattern(pattern, upper_case(name)) != got) abort();
  if (!matches_pattern("*", name) || !matches_pattern("", name) || !matches_pattern("*.*", name)) abort();
  if (!wants_no_extension(pattern)) {
    if (!kestrel::has_wildcards(pattern) && !matches_pattern(pattern, pattern)) abort();
    if (!matches_pattern(pattern, plain_instance(pattern))) abort();
  }
  return 0;
}
