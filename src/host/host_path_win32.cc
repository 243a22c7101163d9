// Every drive the system has is a drive of the same letter, so no table is
// needed; a table maps letters onto Windows folders ("C=D:\Shows").
#include <windows.h>

#include "host/file_system_win32.h"
#include "host/host_path.h"
#include "host/names_win32.h"

namespace kestrel {

// The portable spelling, which system_path() turns into NUL.
const std::string_view kNullDevice = "/dev/null";

std::string default_drive_table() {
  std::string table;
  DWORD drives = GetLogicalDrives();
  for (int i = 0; i < 26; ++i) {
    char letter = static_cast<char>('A' + i);
    if (drives & (1u << i)) table += std::string(1, letter) + "=/" + letter + ":;";
  }
  return table;
}

bool host_folder_of_setting(std::string_view written, std::string* host) {
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  // The host form a table passed to a child holds ("/D:/Shows").
  if (written.size() >= 3 && written[0] == '/' && letter(written[1]) && written[2] == ':') written.remove_prefix(1);
  bool absolute = written.size() >= 3 && letter(written[0]) && written[1] == ':' && (written[2] == '\\' || written[2] == '/');
  if (!absolute) return false;
  *host = win32::with_system_case(win32::host_path_of(win32::wide(written)));
  return true;
}

std::string_view host_folder_example() { return "D:\\folder"; }

// The system's PATH ("C:\Windows;C:\Tools") reads as a DOS list through the
// drive table, whose drives are the system's.
std::optional<std::vector<std::string>> host_path_list(std::string_view) { return std::nullopt; }

}  // namespace kestrel
