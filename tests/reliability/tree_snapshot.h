// A record of every entry under a folder (kind, size, content digest, link
// target, device number, inode), so a test can tell exactly which files a run
// created, changed or removed and prove it wrote nothing else.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kestrel::test {

struct TreeEntry {
  char kind = '?';  // 'f' file, 'd' folder, 'l' link, 'p' pipe, 'c' character device, 's' other
  off_t size = 0;
  uint64_t digest = 0;      // of a regular file's bytes
  std::string link_target;  // of a link
  dev_t device = 0;         // of a device node
  ino_t inode = 0;
  mode_t mode = 0;
  bool operator==(const TreeEntry&) const = default;
};

// Relative path (as "A/B/C") to entry. Links are recorded, never followed.
using Tree = std::map<std::string, TreeEntry>;

Tree snapshot_tree(const std::string& root);
TreeEntry snapshot_entry(const std::string& path);  // kind '-' when missing

// The paths added, removed or changed between two snapshots. An inode of its
// own counts as a change: an atomic replacement with equal bytes is a write.
std::vector<std::string> changed_paths(const Tree& before, const Tree& after);

uint64_t digest_of(const std::string& bytes);

// True for the temporary names an atomic replacement uses.
bool is_replacement_temporary(const std::string& relative_path);

}  // namespace kestrel::test
