#include "host/host_path.h"

namespace kestrel {

std::string default_drive_table() { return ""; }

bool host_folder_of_setting(std::string_view written, std::string* host) {
  if (written.empty() || written[0] != '/') return false;
  *host = std::string(written);
  return true;
}

std::string_view host_folder_example() { return "/absolute/folder"; }

std::optional<std::vector<std::string>> host_path_list(std::string_view list) {
  // A DOS list has ";" between its entries, or a "\" in them.
  if (list.find_first_of(";\\") != std::string_view::npos) return std::nullopt;
  std::vector<std::string> folders;
  size_t start = 0;
  for (size_t i = 0; i <= list.size(); ++i) {
    if (i < list.size() && list[i] != ':') continue;
    if (i > start) folders.emplace_back(list.substr(start, i - start));
    start = i + 1;
  }
  return folders;
}

}  // namespace kestrel
