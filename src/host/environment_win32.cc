// The environment of a Windows process, whose names are blind to letter case.
#include <windows.h>

#include "host/environment.h"
#include "host/names_win32.h"

namespace kestrel {

Environment Environment::of_this_process() {
  std::vector<std::string> entries;
  wchar_t* block = GetEnvironmentStringsW();
  for (const wchar_t* e = block; e && *e; e += wcslen(e) + 1) entries.push_back(win32::narrow(e));
  if (block) FreeEnvironmentStringsW(block);
  return Environment(std::move(entries), Environment::Names::kBlindToCase);
}

}  // namespace kestrel
