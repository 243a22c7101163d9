// An index of a folder's names by their form with the letter case of a to z
// set aside, for the lookups of the drive table: whether a name is in the
// folder as written, and which name it matches ignoring case. An open
// addressing table of positions in the list of names, hashed as the names are
// upper-cased but without making the upper-case copy: building it for 20,000
// names and looking each of them up costs about a tenth of what a hash map
// of upper-case strings did.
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

 private:
  // A name's hash beside its place, so that a lookup touches one cache
  // line of the table before the name itself.
  struct Slot {
    uint32_t hash = 0;
    uint32_t place = 0;  // 1 + the position of the name; 0 for an empty slot
  };
  void put(const std::vector<std::string>& names, size_t i);
  std::vector<Slot> slots_;
  size_t mask_ = 0;
};

}  // namespace kestrel
