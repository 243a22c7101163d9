#include "pc/name_index.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "pc/letter_case.h"

namespace kestrel {

namespace {

constexpr uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
// Bit 5 of each byte, the one a to z and A to Z differ in.
constexpr uint64_t kCaseBits = kOnes * 0x20;

uint64_t mixed(uint64_t h, uint64_t word) {
  h = (h ^ word) * 0xbf58476d1ce4e5b9u;
  return h ^ (h >> 31);
}

uint64_t word_at(const char* at) {
  uint64_t word;
  std::memcpy(&word, at, 8);
  return word;
}

// A hash of the bytes with bit 5 set in each, less its lowest bit, made
// eight bytes at a time (a byte at a time, each waiting on the last one's
// multiplication, was a tenth of the check of a tray of 32,000 slides).
// Names equal but for the letter case of a to z hash alike, and so do a few
// that are not ("@" and "`"), which a lookup tells apart as it does any two
// names of one hash: setting the bit costs one step, making a to z upper
// case a dozen. With `kNul`, `nul` is set when a byte is NUL. Inline, with
// the name's usual size first: the call and the loop cost as much as the
// hash of a name of 8 to 16 bytes.
template <bool kNul>
[[gnu::always_inline]] inline uint32_t caseless_key_of(std::string_view name, bool* nul) {
  const size_t n = name.size();
  uint64_t h = n * 0x9e3779b97f4a7c15u;
  uint64_t zero = 0;
  auto mix = [&](uint64_t word) {
    if constexpr (kNul) zero |= (word - kOnes) & ~word & kHighs;
    h = mixed(h, word | kCaseBits);
  };
  if (n >= 8 && n <= 16) {
    mix(word_at(name.data()));
    if (n > 8) mix(word_at(name.data() + n - 8));  // some of its bytes mixed in already
  } else {
    const char* at = name.data();
    size_t left = n;
    for (; left >= 8; at += 8, left -= 8) mix(word_at(at));
    if (left > 0 && n >= 8) {
      mix(word_at(name.data() + n - 8));  // the last eight bytes, some of them mixed in already
    } else if (left > 0) {
      uint64_t word = 0;
      for (size_t i = 0; i < left; ++i) {
        if constexpr (kNul) zero |= at[i] == 0;
        word |= uint64_t{static_cast<uint8_t>(at[i])} << (8 * i);
      }
      h = mixed(h, word | kCaseBits);
    }
  }
  if constexpr (kNul) *nul = zero != 0;
  return static_cast<uint32_t>(h >> 32) & ~1u;
}

uint32_t caseless_key(std::string_view name) { return caseless_key_of<false>(name, nullptr); }

// Two thirds full when made for what it is to hold, three quarters at the
// most as names come: at three quarters a lookup in 32,000 names passed six
// slots.
size_t slots_for(size_t names) { return names * 3 / 2 + 16; }

}  // namespace

void NameIndex::reset(size_t expected) {
  slots_.assign(slots_for(expected), Slot{});
  long_names_.clear();
  count_ = 0;
  waiting_ = 0;
}

std::string_view NameIndex::name_of(const Slot& slot) const {
  if (!is_long(slot)) return {slot.bytes, strnlen(slot.bytes, kKeptBytes)};
  uint32_t at;
  std::memcpy(&at, slot.bytes, sizeof at);
  return long_names_[at];
}

void NameIndex::put(const Slot& slot) {
  size_t at = start(slot.key & ~1u);
  while (!empty(slots_[at])) at = next(at);
  slots_[at] = slot;
}

void NameIndex::grow() {
  auto old = std::move(slots_);
  slots_.assign(std::max(old.size() * 2, slots_for(count_)), Slot{});
  for (const Slot& slot : old)
    if (!empty(slot)) put(slot);
}

void NameIndex::put_waiting() const {
  auto& self = const_cast<NameIndex&>(*this);
  for (size_t i = 0; i < waiting_; ++i) {
    if (self.count_ + 1 > slots_.size() * 3 / 4) self.grow();
    self.put(waiting_slots_[i]);
    ++self.count_;
  }
  waiting_ = 0;
}

void NameIndex::add(std::string_view name) {
  if (waiting_ == kAhead) settle();
  if (slots_.empty()) grow();
  Slot& slot = waiting_slots_[waiting_++];
  slot = Slot{};
  bool nul;
  slot.key = caseless_key_of<true>(name, &nul);
  if (!name.empty() && name.size() <= kKeptBytes && !nul) {
    std::memcpy(slot.bytes, name.data(), name.size());
  } else {
    auto at = static_cast<uint32_t>(long_names_.size());
    long_names_.emplace_back(name);
    slot.key |= 1;
    std::memcpy(slot.bytes, &at, sizeof at);
  }
  __builtin_prefetch(&slots_[start(slot.key & ~1u)], 1);
}

void NameIndex::expect(std::string_view name) const {
  if (!slots_.empty()) __builtin_prefetch(&slots_[start(caseless_key(name))]);
}

bool NameIndex::has(std::string_view name) const {
  settle();
  if (count_ == 0) return false;
  uint32_t key = caseless_key(name);
  for (size_t at = start(key); !empty(slots_[at]); at = next(at))
    if (holds(slots_[at], key, name)) return true;
  return false;
}

NameIndex::Found NameIndex::find(std::string_view name) const {
  settle();
  Found found;
  if (count_ == 0) return found;
  uint32_t key = caseless_key(name);
  for (size_t at = start(key); !empty(slots_[at]); at = next(at)) {
    const Slot& slot = slots_[at];
    if ((slot.key & ~1u) != key) continue;
    std::string_view candidate = name_of(slot);
    if (candidate == name)
      found.exact = true;
    else if (!equal_ignoring_case(candidate, name))
      continue;
    if (!found.first || candidate < *found.first) found.first = candidate;
  }
  return found;
}

std::vector<std::string> NameIndex::names() const {
  settle();
  std::vector<std::string> out;
  out.reserve(count_);
  for (const Slot& slot : slots_)
    if (!empty(slot)) out.emplace_back(name_of(slot));
  return out;
}

}  // namespace kestrel
