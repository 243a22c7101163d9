// A table keyed by host path, looked up by a view of the path, whose entries
// are kept for reuse when they are cleared or erased: what a tray's record
// keeps is forgotten at each of the run's own changes of a file, and making
// its entries anew took two allocations each (the entry and its path), a
// tenth of a tray's instructions. Its room is what it held at most.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kestrel {

template <typename Value>
class PathTable {
 public:
  // The entry of `path`, or null.
  Value* find(std::string_view path) {
    auto it = map_.find(path);
    return it == map_.end() ? nullptr : &it->second;
  }
  const Value* find(std::string_view path) const {
    auto it = map_.find(path);
    return it == map_.end() ? nullptr : &it->second;
  }

  // The entry of `path`, and whether it was made now (holding Value{}).
  std::pair<Value*, bool> try_emplace(std::string_view path) {
    if (Value* found = find(path)) return {found, false};
    if (spare_.empty()) return {&map_.try_emplace(std::string(path)).first->second, true};
    auto node = std::move(spare_.back());
    spare_.pop_back();
    node.key().assign(path);  // in the room an earlier path left
    node.mapped() = Value{};
    return {&map_.insert(std::move(node)).position->second, true};
  }

  void insert_or_assign(std::string_view path, const Value& value) { *try_emplace(path).first = value; }

  void erase(std::string_view path) {
    if (auto it = map_.find(path); it != map_.end()) spare_.push_back(map_.extract(it));
  }

  void clear() {
    while (!map_.empty()) spare_.push_back(map_.extract(map_.begin()));
  }

  size_t size() const { return map_.size(); }

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view path) const { return std::hash<std::string_view>{}(path); }
  };
  using Map = std::unordered_map<std::string, Value, Hash, std::equal_to<>>;
  Map map_;
  std::vector<typename Map::node_type> spare_;
};

}  // namespace kestrel
