// The folder watch of a POSIX host. On Linux it is inotify: one watch for
// each folder on the way to a watched one, from the root down, symbolic
// links followed part by part, so that a change of the way is told as well
// as a change in the folder; and the mount table, which the system marks
// when a file system is mounted or unmounted. One poll of both answers
// "has anything changed?". Other systems watch nothing, so their folders
// are looked at each time.
#include "host/folder_watch.h"

#if defined(__linux__)
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#endif

namespace kestrel {

namespace {

#if defined(__linux__)

// Whether every change to the file system of type `magic` (statfs's f_type)
// goes through this system, which tells a watch of it. Those of other
// machines (NFS, SMB, Ceph, 9P), of a server process (FUSE) or of disks
// shared between machines (GFS2, OCFS2) are not on the list. An overlay's
// lower layers must not change under it while it is mounted, so what
// changes it goes through the overlay.
bool watch_sees_every_change(uint32_t magic) {
  constexpr uint32_t kLocal[] = {
      0xEF53,      // ext2, ext3, ext4
      0x58465342,  // XFS
      0x9123683E,  // Btrfs
      0x01021994,  // tmpfs
      0x858458F6,  // ramfs
      0xF2F52010,  // F2FS
      0x794C7630,  // overlay
      0x2FC12FC1,  // ZFS
      0xCA451A4E,  // bcachefs
      0x3153464A,  // JFS
      0x52654973,  // ReiserFS
      0x73717368,  // SquashFS
      0xE0F5E1E2,  // EROFS
      0x00009660,  // ISO 9660
      0x00004D44,  // FAT
      0x2011BAB0,  // exFAT
      0x7366746E,  // NTFS (ntfs3)
  };
  for (uint32_t local : kLocal)
    if (magic == local) return true;
  return false;
}

// A name made, removed or renamed, its attributes changed; the folder
// itself moved or removed. The system adds IN_IGNORED, IN_UNMOUNT and
// IN_Q_OVERFLOW of itself.
constexpr uint32_t kEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

// More links than this on the way is a loop, as the system counts them.
constexpr int kMostLinks = 40;

class InotifyFolderWatch : public FolderWatch {
 public:
  InotifyFolderWatch() = default;
  InotifyFolderWatch(const InotifyFolderWatch&) = delete;
  InotifyFolderWatch& operator=(const InotifyFolderWatch&) = delete;
  ~InotifyFolderWatch() override {
    if (inotify_ >= 0) ::close(inotify_);
    if (mounts_ >= 0) ::close(mounts_);
  }

  std::optional<int> watch(const std::string& path) override {
    // A relative path (a PATH entry such as "." or "bin") leads from the
    // working directory, which moves.
    if (!path.starts_with('/') || !open()) return std::nullopt;
    int folder = next_++;
    live_.insert(folder);
    if (walk(path, folder)) return folder;
    live_.erase(folder);
    return std::nullopt;
  }

  void changes(const std::function<void(int, std::string_view)>& each) override {
    if (inotify_ < 0) return;
    pollfd fds[2] = {{inotify_, POLLIN, 0}, {mounts_, POLLPRI, 0}};
    int ready;
    do ready = ::poll(fds, 2, 0);
    while (ready < 0 && errno == EINTR);
    if (ready == 0) return;
    if (ready < 0 || (fds[0].revents & (POLLERR | POLLNVAL)) || fds[1].revents != 0) {
      // The mount table changed (or the question could not be asked):
      // any path may lead elsewhere now. Reopened, the table is unmarked.
      if (fds[1].revents != 0 && mounts_ >= 0) {
        ::close(mounts_);
        mounts_ = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
      }
      all_changed(each);
      if (mounts_ < 0) return close_all();
      // What was queued meanwhile concerns no folder watched now.
      read_events(each);
      return;
    }
    read_events(each);
  }

 private:
  // What a watch descriptor is watched for: a folder's own names (`name`
  // empty), or one name of a folder on the way to it.
  struct Interest {
    int folder;
    std::string name;
  };

  bool open() {
    if (inotify_ >= 0) return true;
    if (failed_) return false;
    inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    mounts_ = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (inotify_ < 0 || mounts_ < 0) {
      close_all();
      return false;
    }
    return true;
  }

  void close_all() {
    if (inotify_ >= 0) ::close(inotify_);
    if (mounts_ >= 0) ::close(mounts_);
    inotify_ = mounts_ = -1;
    failed_ = true;
    interests_.clear();
    live_.clear();
  }

  // Watches each folder from the root to the one `path` leads to, each for
  // the name that leads on. Each is watched before the name in it is looked
  // at, so a change made after the look is told. The walk ends where the
  // way does (a name missing, or no folder, or not to be looked at): the
  // folder before it is watched for that name, which tells when the way
  // opens.
  bool walk(const std::string& path, int folder) {
    std::deque<std::string> rest = parts(path);
    std::string dir = "/";
    int links = 0;
    for (;;) {
      while (!rest.empty() && (rest.front() == "." || rest.front() == "..")) {
        if (rest.front() == "..") dir = parent(dir);
        rest.pop_front();
      }
      std::string name = rest.empty() ? std::string() : rest.front();
      if (!add(dir, folder, name)) return false;
      if (rest.empty()) return true;
      rest.pop_front();
      std::string next = dir == "/" ? "/" + name : dir + "/" + name;
      struct stat st;
      if (::lstat(next.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR || errno == EACCES;
      if (S_ISDIR(st.st_mode)) {
        dir = next;
      } else if (S_ISLNK(st.st_mode)) {
        std::string target;
        if (++links > kMostLinks || !read_link(next, &target)) return false;
        std::deque<std::string> more = parts(target);
        rest.insert(rest.begin(), more.begin(), more.end());
        if (target.starts_with('/')) dir = "/";
      } else {
        return true;  // no folder: the way ends here
      }
    }
  }

  bool add(const std::string& dir, int folder, const std::string& name) {
    int wd = ::inotify_add_watch(inotify_, dir.c_str(), kEvents | IN_ONLYDIR | IN_DONT_FOLLOW);
    if (wd < 0) return false;
    auto [seen, added] = sees_all_.try_emplace(wd, false);
    if (added) {
      struct statfs fs;
      seen->second = ::statfs(dir.c_str(), &fs) == 0 && watch_sees_every_change(static_cast<uint32_t>(fs.f_type));
    }
    if (!seen->second) return false;
    interests_[wd].push_back({folder, name});
    return true;
  }

  void read_events(const std::function<void(int, std::string_view)>& each) {
    // Whole events only: the system gives as many as fit, so a read that
    // leaves room for the largest has emptied the queue.
    alignas(inotify_event) char buffer[16384];
    constexpr size_t kLargest = sizeof(inotify_event) + NAME_MAX + 1;
    for (;;) {
      ssize_t got = ::read(inotify_, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        if (errno != EAGAIN) all_changed(each);
        return;
      }
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        tell(*event, each);
      }
      if (static_cast<size_t>(got) + kLargest <= sizeof buffer) return;
    }
  }

  void tell(const inotify_event& event, const std::function<void(int, std::string_view)>& each) {
    if (event.mask & IN_Q_OVERFLOW) return all_changed(each);
    auto found = interests_.find(event.wd);
    if (found == interests_.end()) return;
    std::string_view name = event.len > 0 ? std::string_view(event.name, ::strnlen(event.name, event.len)) : "";
    for (const Interest& interest : found->second) {
      if (!live_.contains(interest.folder)) continue;
      if (name.empty() || (!interest.name.empty() && interest.name == name)) {
        changed(interest.folder, each);
      } else if (interest.name.empty()) {
        each(interest.folder, name);
      }
    }
    std::erase_if(found->second, [&](const Interest& interest) { return !live_.contains(interest.folder); });
    if (event.mask & IN_IGNORED) {
      interests_.erase(found);
      sees_all_.erase(event.wd);
    }
  }

  void changed(int folder, const std::function<void(int, std::string_view)>& each) {
    if (live_.erase(folder) > 0) each(folder, "");
  }

  void all_changed(const std::function<void(int, std::string_view)>& each) {
    std::vector<int> folders(live_.begin(), live_.end());
    live_.clear();
    interests_.clear();
    for (int folder : folders) each(folder, "");
  }

  static std::deque<std::string> parts(std::string_view path) {
    std::deque<std::string> out;
    while (!path.empty()) {
      size_t slash = path.find('/');
      std::string_view part = path.substr(0, slash);
      if (!part.empty()) out.emplace_back(part);
      if (slash == std::string_view::npos) break;
      path.remove_prefix(slash + 1);
    }
    return out;
  }

  static std::string parent(const std::string& dir) {
    size_t slash = dir.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : dir.substr(0, slash);
  }

  static bool read_link(const std::string& path, std::string* target) {
    char buffer[PATH_MAX];
    ssize_t got = ::readlink(path.c_str(), buffer, sizeof buffer);
    if (got <= 0 || static_cast<size_t>(got) >= sizeof buffer) return false;
    target->assign(buffer, static_cast<size_t>(got));
    return true;
  }

  int inotify_ = -1;
  int mounts_ = -1;
  bool failed_ = false;
  int next_ = 0;
  std::unordered_set<int> live_;  // the folders watched, by number
  std::unordered_map<int, std::vector<Interest>> interests_;  // by watch descriptor
  std::unordered_map<int, bool> sees_all_;  // by watch descriptor: its file system tells every change
};

#else

// Where there is no watch, every folder is refused.
class NoFolderWatch : public FolderWatch {
 public:
  std::optional<int> watch(const std::string&) override { return std::nullopt; }
  void changes(const std::function<void(int, std::string_view)>&) override {}
};

#endif

}  // namespace

std::unique_ptr<FolderWatch> make_host_folder_watch() {
#if defined(__linux__)
  return std::make_unique<InotifyFolderWatch>();
#else
  return std::make_unique<NoFolderWatch>();
#endif
}

}  // namespace kestrel
