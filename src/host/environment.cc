// Looking a setting up in the environment read at start.
#include "host/environment.h"

namespace kestrel {

namespace {

// Raises ASCII letters only; other bytes are compared as they are.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

// The value of `entry` when it sets `name`.
std::optional<std::string_view> Environment::value_in(std::string_view entry, std::string_view name) const {
  // The "=" must stand right at name's length: "PAT" fails on "PATH=/bin", where entry[3] is 'H'.
  // The size test keeps that index inside the entry.
  if (entry.size() <= name.size() || entry[name.size()] != '=') return std::nullopt;
  for (size_t i = 0; i < name.size(); ++i) {
    bool same = names_ == Names::kExact ? entry[i] == name[i] : upper(entry[i]) == upper(name[i]);
    if (!same) return std::nullopt;
  }
  return entry.substr(name.size() + 1);
}

std::optional<std::string> Environment::get(std::string_view name) const {
  std::optional<std::string_view> value = view(name);
  if (!value) return std::nullopt;
  return std::string(*value);
}

std::optional<std::string_view> Environment::view(std::string_view name) const {
  constexpr size_t kMostLookups = 16;  // a run asks for about ten names
  for (const Lookup& kept : lookups_) {
    // Kept names are matched exactly even when names are blind to case, so "PATH" and "Path" take
    // a slot each, both leading to the same entry.
    if (kept.name != name) continue;
    if (!kept.entry) return std::nullopt;
    // A slot holds an index, not a view, so in a copied Environment it leads to the copy's own
    // entries.
    return value_in(entries_[*kept.entry], name);
  }
  // Of several entries that set the name, the first one counts.
  std::optional<size_t> found;
  for (size_t i = 0; i < entries_.size() && !found; ++i) {
    const std::string& entry = entries_[i];
    // Most entries are passed over here, without a call.
    if (entry.size() > name.size() && entry[name.size()] == '=' && value_in(entry, name)) found = i;
  }
  // A missing name is kept too, with no index, which spares the next search. Once the slots are
  // full, further names are searched for each time.
  if (lookups_.size() < kMostLookups) lookups_.push_back(Lookup{std::string(name), found});
  if (!found) return std::nullopt;
  return value_in(entries_[*found], name);
}

// Drops every entry that sets the name, duplicates included, and puts the new one last; the others
// keep their order.
std::vector<std::string> Environment::with(std::string_view name, std::string_view value) const {
  std::vector<std::string> out;
  for (const std::string& entry : entries_)
    if (!value_in(entry, name)) out.push_back(entry);
  out.push_back(std::string(name) + "=" + std::string(value));
  return out;
}

void Environment::unset(std::string_view name) {
  std::erase_if(entries_, [&](const std::string& entry) { return value_in(entry, name).has_value(); });
  // Erasing shifts the positions the slots hold, so all of them are forgotten.
  lookups_.clear();
}

}  // namespace kestrel
