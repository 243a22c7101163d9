// A folder watch for tests of what uses one: it watches nothing itself, but
// tells the changes a test says another program made, and refuses the
// folders it is told to, as a watch refuses a file system it cannot see
// change. It counts the questions asked of it.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/folder_watch.h"

namespace kestrel::test {

class FakeFolderWatch : public FolderWatch {
 public:
  std::optional<int> watch(const std::string& path) override {
    watched.push_back(path);
    if (refused.contains(path)) return std::nullopt;
    live_[next_] = path;
    return next_++;
  }
  void changes(const std::function<void(int, std::string_view)>& each) override {
    ++questions;
    auto told = std::move(pending_);
    pending_.clear();
    for (const auto& [folder, name] : told) {
      if (!live_.contains(folder)) continue;
      if (name.empty()) live_.erase(folder);
      each(folder, name);
    }
  }

  // Tells at the next question that `name` changed in the folder watched as
  // `path`; "" for anything in it.
  void change(const std::string& path, const std::string& name) {
    for (const auto& [folder, watched_path] : live_)
      if (watched_path == path) pending_.emplace_back(folder, name);
  }
  // How many times `path` was asked to be watched.
  int times_watched(const std::string& path) const {
    int n = 0;
    for (const auto& w : watched) n += w == path;
    return n;
  }

  std::set<std::string> refused;
  std::vector<std::string> watched;
  int questions = 0;

 private:
  int next_ = 0;
  std::map<int, std::string> live_;
  std::vector<std::pair<int, std::string>> pending_;
};

}  // namespace kestrel::test
