// An index of a folder's names by their form with the letter case of a to z
// set aside, for the lookups of the drive table: whether a name is in the
// folder as written, and which name it matches ignoring case. An open
// addressing table of positions in the list of names, hashed as the names are
// upper-cased but without making the upper-case copy: building it for 20,000
// names and looking each of them up costs about a tenth of what a hash map
// of upper-case strings did. A slot keeps a short name's bytes itself, so
// that a lookup in a large folder touches one place in memory rather than
// two: the list's order is the folder's, unrelated to the table's, and for
// 32,000 names the second place was a cache miss that took a fifth of a
// run's time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

class NameIndex {
 public:
  // Indexes `names`; every later find() is given the same names, unchanged.
  void build(const std::vector<std::string>& names);
  void clear();
  // Indexes the last of `names`, just added to those built.
  void add(const std::vector<std::string>& names);

  struct Found {
    // The first in name order of the names equal to the one asked for
    // ignoring case; nullptr when there is none.
    const std::string* first = nullptr;
    bool exact = false;  // one of them is the name asked for, byte for byte
  };
  Found find(const std::vector<std::string>& names, std::string_view name) const;
  // Whether `name` itself is among the names: find's `exact`, which stops at
  // the name rather than pass every slot that may match it ignoring case.
  bool has(const std::vector<std::string>& names, std::string_view name) const;

 private:
  // A name's hash beside its place and, when it is short, its bytes: 15
  // hold any name of eight letters, a dot and three. 24 bytes, where 32 would
  // hold longer names but double the memory the table first touches: a
  // table of 32,000 names is a megabyte, and its pages cost a run more than
  // the rare slot across two cache lines.
  static constexpr size_t kKeptBytes = 15;
  struct Slot {
    uint32_t hash = 0;
    uint32_t place = 0;  // 1 + the position of the name; 0 for an empty slot
    uint8_t size = 0;    // of the name kept in `bytes`; kKeptBytes + 1 for one kept only in the list
    char bytes[kKeptBytes] = {};
  };
  static_assert(sizeof(Slot) == 24);
  // The name a slot holds: its own bytes, or the list's for a long one.
  static std::string_view name_of(const Slot& slot, const std::vector<std::string>& names) {
    return slot.size <= kKeptBytes ? std::string_view(slot.bytes, slot.size) : std::string_view(names[slot.place - 1]);
  }
  // Where a hash's probing starts: the table is sized to what it holds,
  // not to a power of two.
  size_t start(uint32_t hash) const { return static_cast<size_t>((uint64_t{hash} * slots_.size()) >> 32); }
  size_t next(size_t at) const { return at + 1 == slots_.size() ? 0 : at + 1; }
  void put(const std::vector<std::string>& names, size_t i, uint32_t hash);
  std::vector<Slot> slots_;
};

}  // namespace kestrel
