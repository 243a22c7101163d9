// The names of a folder, indexed by their form with the letter case of a to z
// set aside, for the lookups of the drive table: whether a name is in the
// folder as written, and which name it matches ignoring case. An open
// addressing table, hashed alike for names that differ only in letter case,
// without an upper-case copy of them. The table holds the names themselves:
// a short name's bytes in its slot, so that a lookup in a large folder
// touches one place in memory (a second place, in an order unrelated to the
// table's, was a cache miss that took a fifth of the time of a run over
// 32,000 names), and no list of the names beside it, whose pages cost as
// much again as the table's.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/table_memory.h"

namespace kestrel {

class NameIndex {
 public:
  // Empties it, with room made for about `expected` names.
  void reset(size_t expected = 0);
  // Adds `name`, which it does not hold yet.
  void add(std::string_view name);
  size_t size() const { return count_ + waiting_; }

  struct Found {
    // The first in name order of the names equal to the one asked for
    // ignoring case; nothing when there is none.
    std::optional<std::string_view> first;
    bool exact = false;  // one of them is the name asked for, byte for byte
  };
  Found find(std::string_view name) const;
  // Whether `name` itself is among the names: find's `exact`, which stops at
  // the name rather than pass every slot that may match it ignoring case.
  bool has(std::string_view name) const;
  // Asks for the memory a lookup of `name` starts at, ahead of it.
  void expect(std::string_view name) const;
  // Every name, in no particular order.
  std::vector<std::string> names() const;

 private:
  // 12 bytes hold any name of eight letters, a dot and three. 16 bytes a
  // slot, where 24 would hold longer names but touch half as many pages
  // again: a table of 32,000 names is 750 KiB.
  static constexpr size_t kKeptBytes = 12;
  struct Slot {
    // The name's hash, its lowest bit set for a name kept in long_names_.
    uint32_t key = 0;
    // A short name's bytes, padded with NULs (which no name holds); for a
    // long one, its position in long_names_.
    char bytes[kKeptBytes] = {};
  };
  static_assert(sizeof(Slot) == 16);
  static bool empty(const Slot& slot) { return slot.key == 0 && slot.bytes[0] == 0; }
  static bool is_long(const Slot& slot) { return slot.key & 1; }
  std::string_view name_of(const Slot& slot) const;
  // Whether the slot holds `name` itself; `key` is the name's. A short
  // name has no NUL, so a last byte that is none and a NUL (or the slot's
  // end) after it give it the length of `name`.
  bool holds(const Slot& slot, uint32_t key, std::string_view name) const {
    if ((slot.key & ~1u) != key) return false;
    if (is_long(slot)) return name_of(slot) == name;
    size_t n = name.size();
    return n > 0 && n <= kKeptBytes && slot.bytes[n - 1] != 0 && (n == kKeptBytes || slot.bytes[n] == 0) &&
           same_bytes(slot.bytes, name.data(), n);
  }
  // The first `n` bytes (up to kKeptBytes) of `a` and `b` are the same. From
  // 8 bytes on, as two words that overlap, where a call to compare them cost
  // a sixth of a lookup.
  static bool same_bytes(const char* a, const char* b, size_t n) {
    if (n < 8) return std::memcmp(a, b, n) == 0;
    uint64_t a_first, b_first, a_last, b_last;
    std::memcpy(&a_first, a, 8);
    std::memcpy(&b_first, b, 8);
    std::memcpy(&a_last, a + n - 8, 8);
    std::memcpy(&b_last, b + n - 8, 8);
    return a_first == b_first && a_last == b_last;
  }
  // Where a key's probing starts: the table is sized to what it holds, not
  // to a power of two.
  size_t start(uint32_t key) const { return static_cast<size_t>((uint64_t{key} * slots_.size()) >> 32); }
  size_t next(size_t at) const { return at + 1 == slots_.size() ? 0 : at + 1; }
  void put(const Slot& slot);
  void grow();
  // Puts the names added but not yet in their slots. The slots are written
  // in an order no cache foresees, so each is asked for some names ahead of
  // its write: for 32,000 names the writes waited on memory one after the
  // other, and a ninth of the run went to them.
  void settle() const {
    if (waiting_ > 0) put_waiting();
  }
  void put_waiting() const;
  std::vector<Slot, TableAllocator<Slot>> slots_;  // many, read in no order
  std::vector<std::string> long_names_;
  size_t count_ = 0;  // in the slots
  static constexpr size_t kAhead = 8;
  mutable Slot waiting_slots_[kAhead];
  mutable size_t waiting_ = 0;
};

}  // namespace kestrel
