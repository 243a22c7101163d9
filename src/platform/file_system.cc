/*
 * Compares two host paths by file identity when both statuses can be read, otherwise by spelling.
 */
#include "platform/file_system.h"

namespace kestrel {

bool same_host_file(FileSystem& files, const std::string& a, const std::string& b) {
  FileStatus status_a, status_b;
  if (files.status(a, &status_a).ok() && files.status(b, &status_b).ok()) return status_a.id == status_b.id;
  return a == b;
}

}  // namespace kestrel
