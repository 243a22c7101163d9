#include "pc/name_index.h"

#include <algorithm>
#include <cstring>

#include "pc/letter_case.h"

namespace kestrel {

namespace {

// FNV-1a over the upper-cased bytes.
uint32_t caseless_hash(std::string_view name) {
  uint32_t h = 2166136261u;
  for (char c : name) h = (h ^ static_cast<uint8_t>(upper_case(c))) * 16777619u;
  return h;
}

}  // namespace

void NameIndex::clear() {
  slots_.clear();
}

void NameIndex::build(const std::vector<std::string>& names) {
  // Two thirds full when built, three quarters at the most as names are
  // added: at three quarters a lookup in 32,000 names passed six slots.
  slots_.assign(names.size() * 3 / 2 + 16, Slot{});
  // The slots are written in an order no cache foresees, so each is asked
  // for some names ahead of its write: for 32,000 names the writes waited
  // on memory one after the other.
  constexpr size_t kAhead = 8;
  uint32_t ahead[kAhead];
  size_t count = names.size();
  auto hash_ahead = [&](size_t i) {
    ahead[i % kAhead] = caseless_hash(names[i]);
    __builtin_prefetch(&slots_[start(ahead[i % kAhead])], 1);
  };
  for (size_t i = 0; i < std::min(count, kAhead); ++i) hash_ahead(i);
  for (size_t i = 0; i < count; ++i) {
    uint32_t h = ahead[i % kAhead];
    if (i + kAhead < count) hash_ahead(i + kAhead);
    put(names, i, h);
  }
}

void NameIndex::put(const std::vector<std::string>& names, size_t i, uint32_t h) {
  const std::string& name = names[i];
  size_t at = start(h);
  while (slots_[at].place != 0) at = next(at);
  Slot& slot = slots_[at];
  slot.hash = h;
  slot.place = static_cast<uint32_t>(i + 1);
  if (name.size() <= kKeptBytes) {
    slot.size = static_cast<uint8_t>(name.size());
    std::memcpy(slot.bytes, name.data(), name.size());
  } else {
    slot.size = kKeptBytes + 1;
  }
}

void NameIndex::add(const std::vector<std::string>& names) {
  if (slots_.empty() || names.size() > slots_.size() * 3 / 4) return build(names);
  put(names, names.size() - 1, caseless_hash(names.back()));
}

bool NameIndex::has(const std::vector<std::string>& names, std::string_view name) const {
  if (slots_.empty()) return false;
  uint32_t h = caseless_hash(name);
  for (size_t at = start(h); slots_[at].place != 0; at = next(at)) {
    const Slot& slot = slots_[at];
    if (slot.hash == h && name_of(slot, names) == name) return true;
  }
  return false;
}

NameIndex::Found NameIndex::find(const std::vector<std::string>& names, std::string_view name) const {
  Found found;
  if (slots_.empty()) return found;
  uint32_t h = caseless_hash(name);
  std::string_view first;
  for (size_t at = start(h); slots_[at].place != 0; at = next(at)) {
    const Slot& slot = slots_[at];
    if (slot.hash != h) continue;
    std::string_view candidate = name_of(slot, names);
    if (candidate == name)
      found.exact = true;
    else if (!equal_ignoring_case(candidate, name))
      continue;
    if (!found.first || candidate < first) {
      found.first = &names[slot.place - 1];
      first = candidate;
    }
  }
  return found;
}

}  // namespace kestrel
