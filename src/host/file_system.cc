/*
 * Path helpers built on the FileSystem operations, so they work on a fake as on the real one.
 * Links are walked one at a time by follow_links; place_of relies on it to place a file that does
 * not exist, and same_host_file compares two such places.
 */
#include "host/file_system.h"

#include "host/host_path.h"

namespace kestrel {

Clock& host_clock() { return host_file_system(); }

HostFileSystemOptions host_file_system_options(const Environment& env) {
  return {.named_temporaries_only = env.has("KESTREL_NAMED_TEMPORARIES")};
}

Status FileSystem::open_no_follow(const std::string& path, OpenMode mode, int* fd) {
  FileStatus own;
  // A failed look, as for a missing name, is left to the open to report or to create the file.
  if (link_status(path, &own).ok() && own.link) return Status::of(std::errc::too_many_symbolic_link_levels);
  return open(path, mode, fd);
}

Status follow_links(FileSystem& files, const std::string& path, std::string* end,
                    const std::function<Status(const std::string& link)>& allowed) {
  std::string current = path;
  for (int depth = 0; depth < 40; ++depth) {
    std::string link;
    // Any failure to read a link ends the walk well, so a dangling link yields its missing target.
    if (!files.read_link(current, &link).ok() || link.empty()) {
      *end = current;
      return {};
    }
    if (allowed) {
      if (Status status = allowed(current); !status.ok()) return status;
    }
    current = link_target_path(current, link);
  }
  *end = current;
  // A chain of 39 links still resolves; the 40th followed fails, with `*end` set all the same.
  return Status::of(std::errc::too_many_symbolic_link_levels);
}

bool follow_links(FileSystem& files, const std::string& path, std::string* end) {
  return follow_links(files, path, end, nullptr).ok();
}

FilePlace place_of(FileSystem& files, const std::string& path, FileStatus* found) {
  FilePlace place;
  FileStatus status;
  if (files.status(path, &status).ok()) {
    place.exists = true;
    place.id = status.id;
    if (found) *found = status;
    return place;
  }
  std::string end;
  if (!follow_links(files, path, &end) || !files.status(folder_of(end), &status).ok()) {
    place.name = end;
    return place;
  }
  // For a missing /a/new.txt in an existing /a, the id is that of /a and the name is new.txt.
  place.id = status.id;
  place.name = name_of(end);
  return place;
}

bool same_host_file(FileSystem& files, const std::string& a, const std::string& b) {
  return place_of(files, a) == place_of(files, b);
}

}  // namespace kestrel
