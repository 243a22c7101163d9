/*
 * Decides from owners, group and permission bits alone, without touching the file system, whether
 * a link is followed and a folder acted in or passed through.
 */
#include "host/trust.h"

#include <system_error>

namespace kestrel {

namespace {

constexpr uint32_t kRoot = 0;
constexpr uint32_t kSticky = 01000;
constexpr uint32_t kGroupWrite = 0020;
constexpr uint32_t kOthersWrite = 0002;

}  // namespace

bool may_follow_link(const FileStatus& link, const FileStatus& folder, uint32_t user) {
  if (link.owner == user || link.owner == kRoot) return true;
  return (folder.permissions & kSticky) != 0 && link.owner == folder.owner;
}

Status may_act_in(const FileStatus& folder, uint32_t user) {
  if (user != kRoot) return {};
  bool others_may_write = folder.owner != kRoot || (folder.permissions & kOthersWrite) != 0 ||
                          ((folder.permissions & kGroupWrite) != 0 && folder.group != kRoot);
  return others_may_write ? Status::of(std::errc::permission_denied) : Status{};
}

Status may_pass_through(const FileStatus& folder, uint32_t user) {
  // Root passes its own 01777 folder here, although may_act_in would refuse it for the others'
  // write bit; other folders fall back on that rule.
  if (user != kRoot || (folder.owner == kRoot && (folder.permissions & kSticky) != 0)) return {};
  return may_act_in(folder, user);
}

}  // namespace kestrel
