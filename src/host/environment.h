// The process's environment: read once at start, through the host
// (Environment::of_this_process), and handed down to what needs a setting
// (the drive table, COMSPEC, PATH, TERM, NO_COLOR, a child's environment).
// No other code reads the process's environment.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

class Environment {
 public:
  // How names are told apart: on Windows, blind to letter case.
  enum class Names { kExact, kBlindToCase };

  Environment() = default;
  // From "NAME=value" entries, as a test or a child gets them.
  explicit Environment(std::vector<std::string> entries, Names names = Names::kExact)
      : entries_(std::move(entries)), names_(names) {}

  // This process's environment as it is now; main calls it once.
  static Environment of_this_process();

  // The value of `name`; nothing when it is not set.
  std::optional<std::string> get(std::string_view name) const;
  // The same as a view into the entry, valid while the environment is
  // neither changed nor gone.
  std::optional<std::string_view> view(std::string_view name) const;
  // The same, "" for a variable that is not set.
  std::string value(std::string_view name) const { return get(name).value_or(""); }
  bool has(std::string_view name) const { return get(name).has_value(); }

  // Every entry, with `name` set to `value` in place of any it had: the
  // environment of a child.
  std::vector<std::string> with(std::string_view name, std::string_view value) const;
  const std::vector<std::string>& entries() const { return entries_; }

  // For a test: sets `name` to `value`, or takes it out.
  void set(std::string_view name, std::string_view value) {
    entries_ = with(name, value);
    lookups_.clear();
  }
  void unset(std::string_view name);

 private:
  std::optional<std::string_view> value_in(std::string_view entry, std::string_view name) const;

  std::vector<std::string> entries_;
  Names names_ = Names::kExact;
  // The entry found for each of the first names looked up, until the
  // entries change: a run asks for COMSPEC and PATH at each of its
  // commands, among some fifty entries.
  struct Lookup {
    std::string name;
    std::optional<size_t> entry;
  };
  mutable std::vector<Lookup> lookups_;
};

}  // namespace kestrel
