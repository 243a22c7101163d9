#include "host/host_path.h"

namespace kestrel {

const std::string_view kNullDevice = "/dev/null";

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
  return split_dropping_empty(list, ':');
}

}  // namespace kestrel
