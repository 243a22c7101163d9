// Steps still to be built: they do nothing yet.
#include "config/configuration_file.h"
#include "config/home_directory.h"
#include "config/slide_tray_file.h"
#include "platform/failure.h"

namespace kestrel {
void find_home_directory(RunState&) {}
void open_configuration_file(RunState&) {}
void count_trays(RunState& s) { s.tray_count = 0; }
void read_tray_line(RunState&) {}
SlideLine split_slide_line(std::string_view line) {
  // The last comma divides the line, so earlier commas stay in the first part: "A,B,C" gives "A,B"
  // and "C".
  size_t comma = line.rfind(',');
  if (comma == std::string_view::npos) fail("slide line without a comma");
  // Both parts are copies that outlive `line`, blanks kept; a comma at either end gives an empty
  // part.
  return {std::string(line.substr(0, comma)), std::string(line.substr(comma + 1))};
}
void open_tray_file(RunState&) {}
void read_destination(RunState&) {}
void check_slides(RunState&) {}
}  // namespace kestrel
