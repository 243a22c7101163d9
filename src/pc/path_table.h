// A table keyed by host path whose entries are kept for reuse when they are
// cleared or erased: what a tray's record keeps is forgotten at each of the
// run's own changes of a file, and making its entries anew took two
// allocations each (the entry and its path), a tenth of a tray's
// instructions. Its room is what it held at most. A tray's record holds a
// dozen paths, which are found by comparing them, without hashing a path to
// make or find its entry; a table that grows past that is hashed.
#pragma once

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kestrel {

template <typename Value>
class PathTable {
 public:
  // The entry of `path`, or null. An entry stays where it is until the next
  // one is made.
  Value* find(const std::string& path) {
    if (many_.empty()) {
      for (size_t i = 0; i < used_; ++i)
        if (few_[i].path == path) return &few_[i].value;
      return nullptr;
    }
    auto it = many_.find(path);
    return it == many_.end() ? nullptr : &it->second;
  }
  const Value* find(const std::string& path) const { return const_cast<PathTable*>(this)->find(path); }

  // The entry of `path`, and whether it was made now (holding Value{}).
  std::pair<Value*, bool> try_emplace(const std::string& path) {
    if (Value* found = find(path)) return {found, false};
    if (many_.empty() && used_ == kFew) move_to_many();
    if (many_.empty()) {
      if (used_ == few_.size()) {
        few_.reserve(kFew);
        few_.emplace_back();
      }
      Entry& entry = few_[used_++];
      entry.path.assign(path);  // in the room an earlier path left
      entry.value = Value{};
      return {&entry.value, true};
    }
    return {&make_in_many(path), true};
  }

  void insert_or_assign(const std::string& path, const Value& value) { *try_emplace(path).first = value; }

  void erase(const std::string& path) {
    if (!many_.empty()) {
      if (auto it = many_.find(path); it != many_.end()) spare_.push_back(many_.extract(it));
      return;
    }
    for (size_t i = 0; i < used_; ++i) {
      if (few_[i].path != path) continue;
      std::swap(few_[i], few_[--used_]);  // the last entry takes its place, and it the room
      return;
    }
  }

  void clear() {
    used_ = 0;
    while (!many_.empty()) spare_.push_back(many_.extract(many_.begin()));
  }

  size_t size() const { return many_.empty() ? used_ : many_.size(); }

 private:
  static constexpr size_t kFew = 16;
  struct Entry {
    std::string path;
    Value value;
  };
  using Map = std::unordered_map<std::string, Value>;

  Value& make_in_many(const std::string& path) {
    if (spare_.empty()) return many_.try_emplace(path).first->second;
    auto node = std::move(spare_.back());
    spare_.pop_back();
    node.key().assign(path);
    node.mapped() = Value{};
    return many_.insert(std::move(node)).position->second;
  }

  void move_to_many() {
    for (size_t i = 0; i < used_; ++i) make_in_many(few_[i].path) = std::move(few_[i].value);
    used_ = 0;
  }

  std::vector<Entry> few_;  // the entries before used_ are the table's while it is small
  size_t used_ = 0;
  Map many_;                // the entries once it has outgrown few_
  std::vector<typename Map::node_type> spare_;
};

}  // namespace kestrel
