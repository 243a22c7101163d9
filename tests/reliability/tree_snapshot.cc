// Walks a folder with lstat and reads every regular file once.
#include "tree_snapshot.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace kestrel::test {

namespace {

// Starts and mixes as digest_of does, so a file read to its end gets the same value as its bytes
// held in a string. A file that cannot be opened gives 0, while an empty one gives the start
// value.
uint64_t digest_of_file(const std::string& path) {
  uint64_t hash = 1469598103934665603ULL;
  // Should the path have changed since lstat, O_NONBLOCK keeps a FIFO from blocking the open and
  // O_NOFOLLOW refuses a link.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return 0;
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    // Without the cast, a byte above 127 could be sign-extended and flip the high bits of the hash
    // too.
    for (ssize_t i = 0; i < n; ++i) hash = (hash ^ static_cast<unsigned char>(buffer[i])) * 1099511628211ULL;
  }
  close(fd);
  return hash;
}

void walk(const std::string& root, const std::string& relative, Tree& tree) {
  std::string folder = relative.empty() ? root : root + "/" + relative;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> names;
  while (dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  // The folder is closed before descending, so depth costs no open descriptors.
  for (const auto& name : names) {
    std::string rel = relative.empty() ? name : relative + "/" + name;
    TreeEntry entry = snapshot_entry(root + "/" + rel);
    tree[rel] = entry;
    // A link to a folder has kind 'l' and is not entered, so links cannot make the walk loop.
    if (entry.kind == 'd') walk(root, rel, tree);
  }
}

}  // namespace

uint64_t digest_of(const std::string& bytes) {
  uint64_t hash = 1469598103934665603ULL;
  for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ULL;
  return hash;
}

TreeEntry snapshot_entry(const std::string& path) {
  TreeEntry entry;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) {
    entry.kind = '-';
    return entry;
  }
  entry.inode = st.st_ino;
  entry.mode = st.st_mode;
  if (S_ISREG(st.st_mode)) {
    entry.kind = 'f';
    entry.size = st.st_size;
    entry.digest = digest_of_file(path);
  } else if (S_ISDIR(st.st_mode)) {
    entry.kind = 'd';
    entry.inode = 0;  // a folder's entries are compared one by one instead
  } else if (S_ISLNK(st.st_mode)) {
    entry.kind = 'l';
    char buffer[PATH_MAX];
    ssize_t n = readlink(path.c_str(), buffer, sizeof buffer);
    // readlink writes no terminating null, so the length comes from its result.
    if (n > 0) entry.link_target.assign(buffer, static_cast<size_t>(n));
  } else if (S_ISFIFO(st.st_mode)) {
    entry.kind = 'p';
  } else if (S_ISCHR(st.st_mode)) {
    entry.kind = 'c';
    entry.device = st.st_rdev;
  } else {
    // Sockets and block devices end up here.
    entry.kind = 's';
  }
  return entry;
}

Tree snapshot_tree(const std::string& root) {
  Tree tree;
  walk(root, "", tree);
  return tree;
}

// Removed and altered paths come from the first loop, added ones from the second, so none is
// listed twice.
std::vector<std::string> changed_paths(const Tree& before, const Tree& after) {
  std::vector<std::string> changed;
  for (const auto& [path, entry] : before) {
    auto it = after.find(path);
    if (it == after.end() || !(it->second == entry)) changed.push_back(path);
  }
  for (const auto& [path, entry] : after)
    if (!before.count(path)) changed.push_back(path);
  std::sort(changed.begin(), changed.end());
  return changed;
}

bool is_replacement_temporary(const std::string& relative_path) {
  // Without a slash, rfind gives npos, and adding 1 wraps to 0: the whole path is the name.
  std::string name = relative_path.substr(relative_path.rfind('/') + 1);
  const std::string suffix = ".kestrel-tmp";
  // At least one character must stand between prefix and suffix: ".~A.kestrel-tmp" (15 characters)
  // passes, ".~.kestrel-tmp" (14) does not.
  return name.size() > 2 + suffix.size() && name.compare(0, 2, ".~") == 0 &&
         name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace kestrel::test
