// Splits arbitrary upper-cased bytes as a KESTREL.CFG tray line: it either
// fails with a Failure (shorter than 16 characters, or a path without a
// backslash) or gives fields that put back together make the line again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "config/configuration_file.h"
#include "host/failure.h"
#include "pc/letter_case.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string line = kestrel::upper_case(std::string(reinterpret_cast<const char*>(data), size));
  bool valid = line.size() >= 16 && line.find('\\', 16) != std::string::npos;
  kestrel::TrayLine tray;
  try {
    tray = kestrel::split_tray_line(line);
  } catch (const kestrel::Failure&) {
    if (valid) abort();
    return 0;
  }
  if (!valid) abort();
  if (tray.keyword != line.substr(0, 6)) abort();
  if (tray.path != line.substr(16)) abort();
  if (tray.directory + "\\" + tray.name != tray.path) abort();
  if (tray.name.find('\\') != std::string::npos) abort();
  return 0;
}
