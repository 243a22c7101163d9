// Splits arbitrary bytes as a slide line: without a comma it is a Failure;
// with one, name, comma and description give back the line, and the
// description holds no comma as the cut is at the last one.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "config/slide_tray_file.h"
#include "host/failure.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string line(reinterpret_cast<const char*>(data), size);
  bool has_comma = line.find(',') != std::string::npos;
  kestrel::SlideLine slide;
  try {
    slide = kestrel::split_slide_line(line);
  } catch (const kestrel::Failure&) {
    if (has_comma) abort();
    return 0;
  }
  if (!has_comma) abort();
  if (std::string(slide.name) + "," + std::string(slide.description) != line) abort();
  if (slide.description.find(',') != std::string_view::npos) abort();
  return 0;
}
