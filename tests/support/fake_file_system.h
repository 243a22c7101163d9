// A file system for step tests: every call goes to the real one (so the
// files are real files in a scratch folder), except the calls it is told to
// refuse, which fail with the kind it is given. It records every call in
// order, so a test can see what was flushed before what was renamed, and it
// only counts its sleeps.
#pragma once

#include <chrono>
#include <climits>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/file_system.h"

namespace kestrel::test {

class FakeFileSystem : public FileSystem {
 public:
  enum Op {
    kStatus, kLinkStatus, kNameExists, kReadFolder, kReadLink, kCheckWritable, kCheckExecutable, kRemove,
    kRename, kChangeDirectory, kOpen, kOpenStream, kRead, kWrite, kFlush, kClose, kHeld,
    kCreateUnnamed, kNameUnnamed, kCreatePrivate, kSetPermissions, kSetOwner, kSleep, kOpenToLock, kLock, kFreeBytes,
    kRecordLock, kWorkingDirectory, kFileStatus,
  };
  struct Call {
    Op op;
    std::string path{};  // for a call on an open file, the path it was opened or named by
    int fd = -1;
    std::string to{};    // the new name of a rename
  };

  // Refuses the next `times` calls of `op` whose path contains `part`.
  void refuse(Op op, ErrorKind kind, std::string part = "", int times = INT_MAX) {
    refuse(op, Status{kind, 0}, std::move(part), times);
  }
  // The same with the host's own error, so its words reach the messages.
  void refuse(Op op, Status status, std::string part = "", int times = INT_MAX) {
    refusals_.push_back({op, status, std::move(part), times});
  }
  // Another program keeps a lock on the files whose path contains `part`,
  // for the next `times` probes.
  void hold(std::string part, int times) { refuse(kHeld, ErrorKind::kHeld, std::move(part), times); }

  // Runs `action` once, just before the first call of `op` whose path
  // contains `part`: what another program does at that moment.
  void before(Op op, std::string part, std::function<void()> action) {
    actions_.push_back({op, std::move(part), std::move(action)});
  }

  const std::vector<Call>& calls() const { return calls_; }

  // What is wrong with the order of the last replacement of `target`, a
  // host path: empty when its temporary file was flushed after it was made
  // and written and before it was renamed over the target.
  std::string replacement_fault(const std::string& target) const {
    size_t rename = calls_.size();
    while (rename-- > 0)
      if (calls_[rename].op == kRename && calls_[rename].to == target) break;
    if (rename == static_cast<size_t>(-1)) return "no rename over " + target;
    const std::string& temporary = calls_[rename].path;
    size_t made = rename;
    while (made-- > 0) {
      const Call& c = calls_[made];
      if ((c.op == kCreatePrivate && c.path == temporary) || (c.op == kNameUnnamed && c.to == temporary)) break;
    }
    if (made == static_cast<size_t>(-1)) return "no temporary file " + temporary + " before the rename";
    int fd = calls_[made].fd;
    if (calls_[made].op == kNameUnnamed) {
      while (made-- > 0)
        if (calls_[made].op == kCreateUnnamed && calls_[made].fd == fd) break;
      if (made == static_cast<size_t>(-1)) return "no unnamed file before it was named " + temporary;
    }
    bool flushed = false;
    for (size_t i = made + 1; i < rename; ++i) {
      if (calls_[i].fd != fd) continue;
      if (calls_[i].op == kFlush) flushed = true;
      if (calls_[i].op == kWrite) flushed = false;
    }
    return flushed ? "" : temporary + " renamed over " + target + " without a flush after its last write";
  }
  std::chrono::milliseconds slept() const { return slept_; }

  Status status(const std::string& path, FileStatus* out) override {
    if (Status s = check({kStatus, path}); !s.ok()) return s;
    return real_.status(path, out);
  }
  Status link_status(const std::string& path, FileStatus* out) override {
    if (Status s = check({kLinkStatus, path}); !s.ok()) return s;
    return real_.link_status(path, out);
  }
  bool name_exists(const std::string& path) override {
    return check({kNameExists, path}).ok() && real_.name_exists(path);
  }
  Status read_folder(const std::string& path, const std::function<void(const FolderEntry&)>& each) override {
    if (Status s = check({kReadFolder, path}); !s.ok()) return s;
    return real_.read_folder(path, each);
  }
  Status read_link(const std::string& path, std::string* target) override {
    if (Status s = check({kReadLink, path}); !s.ok()) return s;
    return real_.read_link(path, target);
  }
  uint32_t user_id() override { return real_.user_id(); }
  Status real_path(const std::string& path, std::string* out) override { return real_.real_path(path, out); }
  Status check_writable(const std::string& path, bool folder) override {
    if (Status s = check({kCheckWritable, path}); !s.ok()) return s;
    return real_.check_writable(path, folder);
  }
  Status check_executable(const std::string& path) override {
    if (Status s = check({kCheckExecutable, path}); !s.ok()) return s;
    return real_.check_executable(path);
  }
  Status remove(const std::string& path) override {
    if (Status s = check({kRemove, path}); !s.ok()) return s;
    return real_.remove(path);
  }
  Status rename(const std::string& from, const std::string& to) override {
    if (Status s = check({kRename, from, -1, to}); !s.ok()) return s;
    return real_.rename(from, to);
  }
  uint64_t free_bytes(const std::string& folder) override {
    calls_.push_back({kFreeBytes, folder});
    return free_bytes_ ? *free_bytes_ : real_.free_bytes(folder);
  }
  // Says `bytes` are free on every disk, where the real figure, moved by
  // whatever else writes to the disk meanwhile, would make two answers differ.
  void say_free_bytes(uint64_t bytes) { free_bytes_ = bytes; }
  uint64_t volume_id(const std::string& folder) override { return real_.volume_id(folder); }
  // How many calls of `op` were made on paths that contain `part`.
  int count(Op op, const std::string& part = "") const {
    int n = 0;
    for (const auto& c : calls_) n += c.op == op && c.path.find(part) != std::string::npos;
    return n;
  }
  std::string working_directory() override {
    calls_.push_back({kWorkingDirectory});
    return real_.working_directory();
  }
  Status change_directory(const std::string& path) override {
    if (Status s = check({kChangeDirectory, path}); !s.ok()) return s;
    return real_.change_directory(path);
  }

  Status open(const std::string& path, OpenMode mode, int* fd) override {
    if (Status s = check({kOpen, path}); !s.ok()) return s;
    Status s = real_.open(path, mode, fd);
    return opened(path, s, *fd);
  }
  Status open_no_follow(const std::string& path, OpenMode mode, int* fd) override {
    if (Status s = check({kOpen, path}); !s.ok()) return s;
    Status s = real_.open_no_follow(path, mode, fd);
    return opened(path, s, *fd);
  }
  Status open_stream(const std::string& path, StreamMode mode, int* fd) override {
    if (Status s = check({kOpenStream, path}); !s.ok()) return s;
    Status s = real_.open_stream(path, mode, fd);
    return opened(path, s, *fd);
  }
  bool status_at_open(int fd, FileStatus* out) override { return real_.status_at_open(fd, out); }
  Status read(int fd, char* buffer, size_t size, size_t* got) override {
    if (Status s = check(on(kRead, fd)); !s.ok()) return s;
    return real_.read(fd, buffer, size, got);
  }
  Status write(int fd, std::string_view bytes) override {
    if (Status s = check(on(kWrite, fd)); !s.ok()) return s;
    return real_.write(fd, bytes);
  }
  Status flush(int fd) override {
    if (Status s = check(on(kFlush, fd)); !s.ok()) return s;
    return real_.flush(fd);
  }
  Status close(int fd) override {
    Status s = check(on(kClose, fd));
    // A refused close has closed the file all the same, as on the host.
    Status closed = real_.close(fd);
    paths_.erase(fd);
    return s.ok() ? closed : s;
  }
  bool held_by_another_program(int fd) override {
    return !check(on(kHeld, fd)).ok() || real_.held_by_another_program(fd);
  }

  Status open_to_lock(const std::string& path, int* fd) override {
    if (Status s = check({kOpenToLock, path}); !s.ok()) return s;
    Status s = real_.open_to_lock(path, fd);
    return opened(path, s, *fd);
  }
  // Refused with kHeld, the lock is held by another run.
  Status try_lock(int fd) override {
    if (Status s = check(on(kLock, fd)); !s.ok()) return s;
    return real_.try_lock(fd);
  }
  Status try_record_lock(int fd) override {
    if (Status s = check(on(kRecordLock, fd)); !s.ok()) return s;
    return real_.try_record_lock(fd);
  }

  Status create_unnamed(const std::string& folder, uint32_t permissions, int* fd) override {
    if (Status s = check({kCreateUnnamed, folder}); !s.ok()) return s;
    Status s = real_.create_unnamed(folder, permissions, fd);
    return opened(folder + "/(unnamed)", s, *fd);
  }
  Status name_unnamed(int fd, const std::string& path) override {
    Call call = on(kNameUnnamed, fd);
    call.to = path;
    if (Status s = check(call); !s.ok()) return s;
    Status s = real_.name_unnamed(fd, path);
    if (s.ok()) paths_[fd] = path;
    return s;
  }
  Status create_private(const std::string& path, int* fd) override {
    if (Status s = check({kCreatePrivate, path}); !s.ok()) return s;
    Status s = real_.create_private(path, fd);
    return opened(path, s, *fd);
  }
  Status file_status(int fd, FileStatus* out) override {
    if (Status s = check(on(kFileStatus, fd)); !s.ok()) return s;
    return real_.file_status(fd, out);
  }
  Status set_owner(int fd, uint32_t owner, uint32_t group) override {
    if (Status s = check(on(kSetOwner, fd)); !s.ok()) return s;
    return real_.set_owner(fd, owner, group);
  }
  Status set_permissions(int fd, uint32_t permissions) override {
    if (Status s = check(on(kSetPermissions, fd)); !s.ok()) return s;
    return real_.set_permissions(fd, permissions);
  }
  uint32_t new_file_permissions() override { return real_.new_file_permissions(); }
  int64_t process_id() override { return real_.process_id(); }
  bool process_exists(int64_t pid) override { return real_.process_exists(pid); }

  // Time passes by the sleeps too, so a wait with a limit ends at once.
  int64_t now_ns() override { return real_.now_ns() + std::chrono::nanoseconds(slept_).count(); }
  void sleep(std::chrono::milliseconds pause) override {
    calls_.push_back({kSleep, ""});
    slept_ += pause;
  }

 private:
  struct Refusal {
    Op op;
    Status status;
    std::string part;
    int times;
  };

  Call on(Op op, int fd) const {
    auto known = paths_.find(fd);
    return {op, known == paths_.end() ? std::string() : known->second, fd};
  }
  Status check(const Call& call) {
    for (auto& a : actions_) {
      if (a.op != call.op || !a.action || call.path.find(a.part) == std::string::npos) continue;
      auto action = std::move(a.action);
      a.action = nullptr;
      action();
    }
    calls_.push_back(call);
    for (auto& r : refusals_) {
      if (r.op != call.op || r.times <= 0 || call.path.find(r.part) == std::string::npos) continue;
      --r.times;
      return r.status;
    }
    return {};
  }
  Status opened(const std::string& path, Status s, int fd) {
    if (s.ok()) {
      paths_[fd] = path;
      calls_.back().fd = fd;
    }
    return s;
  }

  FileSystem& real_ = host_file_system();
  std::vector<Call> calls_;
  std::optional<uint64_t> free_bytes_;
  std::vector<Refusal> refusals_;
  struct Action {
    Op op;
    std::string part;
    std::function<void()> action;
  };
  std::vector<Action> actions_;
  std::map<int, std::string> paths_;
  std::chrono::milliseconds slept_{0};
};

}  // namespace kestrel::test
