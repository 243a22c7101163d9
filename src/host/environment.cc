// Looking a setting up in the environment read at start.
#include "host/environment.h"

namespace kestrel {

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

// The value of `entry` when it sets `name`.
std::optional<std::string_view> Environment::value_in(std::string_view entry, std::string_view name) const {
  if (entry.size() <= name.size() || entry[name.size()] != '=') return std::nullopt;
  for (size_t i = 0; i < name.size(); ++i) {
    bool same = names_ == Names::kExact ? entry[i] == name[i] : upper(entry[i]) == upper(name[i]);
    if (!same) return std::nullopt;
  }
  return entry.substr(name.size() + 1);
}

std::optional<std::string> Environment::get(std::string_view name) const {
  // The entries that cannot set `name` are passed over without a call: a
  // run asks for COMSPEC and PATH at each of its commands, among some fifty
  // entries.
  for (const std::string& entry : entries_) {
    if (entry.size() <= name.size() || entry[name.size()] != '=') continue;
    if (auto value = value_in(entry, name)) return std::string(*value);
  }
  return std::nullopt;
}

std::vector<std::string> Environment::with(std::string_view name, std::string_view value) const {
  std::vector<std::string> out;
  for (const std::string& entry : entries_)
    if (!value_in(entry, name)) out.push_back(entry);
  out.push_back(std::string(name) + "=" + std::string(value));
  return out;
}

void Environment::unset(std::string_view name) {
  std::erase_if(entries_, [&](const std::string& entry) { return value_in(entry, name).has_value(); });
}

}  // namespace kestrel
