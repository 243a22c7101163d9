#include "host/host_path.h"

namespace kestrel {

std::string default_drive_table() { return ""; }

bool host_folder_of_setting(std::string_view written, std::string* host) {
  if (written.empty() || written[0] != '/') return false;
  *host = std::string(written);
  return true;
}

std::string_view host_folder_example() { return "/absolute/folder"; }

}  // namespace kestrel
