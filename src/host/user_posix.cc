// The user is looked up in /etc/passwd and their groups in /etc/group,
// parsed with fgetpwent and fgetgrent rather than through the name service,
// which a statically linked program cannot load safely; a user known only
// to a directory service is named by number. setgroups, setgid and setuid
// change the real, effective and saved ids alike, so the run cannot take
// root back.
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "host/user.h"

namespace kestrel {

namespace {

struct User {
  std::string name;  // "" for a number /etc/passwd does not know
  uid_t uid = 0;
  gid_t gid = 0;
};

std::optional<User> find_user(const std::string& wanted) {
  char* end = nullptr;
  unsigned long number = std::strtoul(wanted.c_str(), &end, 10);
  bool numeric = !wanted.empty() && *end == '\0';
  std::optional<User> found;
  if (FILE* users = std::fopen("/etc/passwd", "re")) {
    while (const passwd* entry = fgetpwent(users)) {
      if (wanted == entry->pw_name || (numeric && entry->pw_uid == number)) {
        found = User{entry->pw_name, entry->pw_uid, entry->pw_gid};
        break;
      }
    }
    std::fclose(users);
  }
  if (!found && numeric) found = User{"", static_cast<uid_t>(number), static_cast<gid_t>(number)};
  return found;
}

// The user's own group and those /etc/group lists them in.
std::vector<gid_t> groups_of(const User& user) {
  std::vector<gid_t> groups{user.gid};
  if (user.name.empty()) return groups;
  if (FILE* all = std::fopen("/etc/group", "re")) {
    while (const group* entry = fgetgrent(all)) {
      for (char** member = entry->gr_mem; member && *member; ++member)
        if (user.name == *member && entry->gr_gid != user.gid) groups.push_back(entry->gr_gid);
    }
    std::fclose(all);
  }
  return groups;
}

}  // namespace

std::string act_as_user(const std::string& name) {
  std::optional<User> user = find_user(name);
  if (!user) return "no user named '" + name + "'";
  if (user->uid == geteuid() && user->uid == getuid()) return "";
  if (geteuid() != 0) return "only root may act as another user";
  std::vector<gid_t> groups = groups_of(*user);
  if (setgroups(groups.size(), groups.data()) != 0 || setgid(user->gid) != 0 || setuid(user->uid) != 0)
    return std::string("cannot act as it: ") + std::strerror(errno);
  return "";
}

}  // namespace kestrel
