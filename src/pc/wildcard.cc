#include "pc/wildcard.h"

#include "pc/letter_case.h"

namespace kestrel {

bool has_wildcards(std::string_view pattern) {
  // A plain loop: find_first_of takes ten times as long on a short name.
  for (char c : pattern)
    if (c == '*' || c == '?') return true;
  return false;
}

namespace {

// Every comparison spends a step; only the bounded match has a budget.
struct Unbounded {
  void spend() {}
};
struct OutOfSteps {};
struct Bounded {
  size_t left;
  void spend() {
    if (left == 0) throw OutOfSteps{};
    --left;
  }
};

// Glob match with one backtrack point: linear in practice, never exponential.
template <class Steps>
bool glob(std::string_view p, std::string_view n, Steps& steps) {
  size_t pi = 0, ni = 0, star = std::string_view::npos, mark = 0;
  while (ni < n.size()) {
    steps.spend();
    if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      mark = ni;
    } else if (pi < p.size() && (p[pi] == '?' || upper_case(p[pi]) == upper_case(n[ni]))) {
      ++pi;
      ++ni;
    } else if (star != std::string_view::npos) {
      pi = star + 1;
      ni = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

template <class Steps>
bool match(std::string_view pattern, std::string_view name, Steps& steps) {
  if (pattern.empty() || pattern == "*.*") return true;
  if (pattern.size() > 1 && pattern.back() == '.' && pattern != "..") {
    if (name.find('.') != std::string_view::npos) return false;
    pattern.remove_suffix(1);
  }
  return glob(pattern, name, steps);
}

}  // namespace

bool matches_pattern(std::string_view pattern, std::string_view name) {
  Unbounded steps;
  return match(pattern, name, steps);
}

std::optional<bool> matches_pattern_within(std::string_view pattern, std::string_view name, size_t budget) {
  Bounded steps{budget};
  try {
    return match(pattern, name, steps);
  } catch (const OutOfSteps&) {
    return std::nullopt;
  }
}

}  // namespace kestrel
