// Windows has no root to give up its rights for another user's: a run acts
// as the user who started it, and --user names only that user.
#include <windows.h>

#include "host/user.h"

namespace kestrel {

std::string act_as_user(const std::string& name) {
  wchar_t own[256];
  DWORD size = sizeof own / sizeof own[0];
  if (GetUserNameW(own, &size)) {
    std::string mine;
    for (DWORD i = 0; i + 1 < size; ++i) mine += static_cast<char>(own[i] < 0x80 ? own[i] : '?');
    if (_stricmp(mine.c_str(), name.c_str()) == 0) return "";
  }
  return "acting as another user is not supported on this host";
}

}  // namespace kestrel
