/*
 * Matches names against DOS patterns. matches_pattern settles the DOS special cases first and
 * leaves the rest to glob, which ignores letter case.
 */
#include "platform/wildcard.h"

#include "platform/text.h"

namespace kestrel {

bool has_wildcards(std::string_view pattern) {
  return pattern.find_first_of("*?") != std::string_view::npos;
}

namespace {

// Glob match with one backtrack point: linear in practice, never exponential.
bool glob(std::string_view p, std::string_view n) {
  size_t pi = 0, ni = 0, star = std::string_view::npos, mark = 0;
  while (ni < n.size()) {
    if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      mark = ni;
    } else if (pi < p.size() && (p[pi] == '?' || upper_case(p[pi]) == upper_case(n[ni]))) {
      ++pi;
      ++ni;
    } else if (star != std::string_view::npos) {
      // On a mismatch the latest star takes one more character and matching resumes after it.
      // Earlier stars need no retry, as the latest can absorb whatever they would have.
      pi = star + 1;
      ni = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

}  // namespace

bool matches_pattern(std::string_view pattern, std::string_view name) {
  if (pattern.empty() || pattern == "*.*") return true;
  if (pattern.size() > 1 && pattern.back() == '.' && pattern != "..") {
    if (name.find('.') != std::string_view::npos) return false;
    // With dotted names refused, "READ*." goes on as "READ*" and matches "README".
    pattern.remove_suffix(1);
  }
  return glob(pattern, name);
}

}  // namespace kestrel
