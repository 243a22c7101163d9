// getpwnam, initgroups, setgid and setuid: the real, effective and saved
// ids all change, so the run cannot take root back.
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/user.h"

namespace kestrel {

std::string act_as_user(const std::string& name) {
  errno = 0;
  const passwd* user = getpwnam(name.c_str());
  char* end = nullptr;
  unsigned long number = std::strtoul(name.c_str(), &end, 10);
  bool numeric = !name.empty() && *end == '\0';
  if (!user && numeric) user = getpwuid(static_cast<uid_t>(number));
  if (!user && !numeric) return "no user named '" + name + "'";
  uid_t uid = user ? user->pw_uid : static_cast<uid_t>(number);
  if (uid == geteuid() && uid == getuid()) return "";
  if (geteuid() != 0) return "only root may act as another user";
  gid_t gid = user ? user->pw_gid : static_cast<gid_t>(uid);
  bool groups = user ? initgroups(user->pw_name, gid) == 0 : setgroups(0, nullptr) == 0;
  if (!groups || setgid(gid) != 0 || setuid(uid) != 0) return std::string("cannot act as it: ") + std::strerror(errno);
  return "";
}

}  // namespace kestrel
