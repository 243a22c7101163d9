// A table keyed by host path whose entries are kept for reuse when they are
// cleared or erased: what a tray's record keeps is forgotten at each of the
// run's own changes of a file, and making its entries anew took two
// allocations each (the entry and its path), a tenth of a tray's
// instructions. Its room is what it held at most.
#pragma once

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kestrel {

template <typename Value>
class PathTable {
 public:
  // The entry of `path`, or null.
  Value* find(const std::string& path) {
    auto it = map_.find(path);
    return it == map_.end() ? nullptr : &it->second;
  }
  const Value* find(const std::string& path) const {
    auto it = map_.find(path);
    return it == map_.end() ? nullptr : &it->second;
  }

  // The entry of `path`, and whether it was made now (holding Value{}).
  std::pair<Value*, bool> try_emplace(const std::string& path) {
    if (Value* found = find(path)) return {found, false};
    if (spare_.empty()) return {&map_.try_emplace(path).first->second, true};
    auto node = std::move(spare_.back());
    spare_.pop_back();
    node.key().assign(path);  // in the room an earlier path left
    node.mapped() = Value{};
    return {&map_.insert(std::move(node)).position->second, true};
  }

  void insert_or_assign(const std::string& path, const Value& value) { *try_emplace(path).first = value; }

  void erase(const std::string& path) {
    if (auto it = map_.find(path); it != map_.end()) spare_.push_back(map_.extract(it));
  }

  void clear() {
    while (!map_.empty()) spare_.push_back(map_.extract(map_.begin()));
  }

  size_t size() const { return map_.size(); }

 private:
  // The standard hash of a string, with which a table of a few entries is
  // searched without hashing at all.
  using Map = std::unordered_map<std::string, Value>;
  Map map_;
  std::vector<typename Map::node_type> spare_;
};

}  // namespace kestrel
