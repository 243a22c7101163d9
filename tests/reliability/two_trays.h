// The home shared by the kill and overlap tests: a linear tray L\LIN.TRY and
// a random tray R\RND.TRY, three slides each of 1 MiB of arbitrary bytes,
// with destinations C:\OUT\LIN.BIN and C:\OUT\RND.BIN holding old content.
#pragma once

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "../e2e/home.h"

namespace kestrel::test {

constexpr size_t kSlideBytes = 1 << 20;

struct TrayFiles {
  std::string folder;       // relative to the home fixture
  std::string state;        // relative path of the state file
  std::string destination;  // relative path of the destination
  std::vector<std::string> slides;
  std::map<std::string, std::string> content;  // slide name to its bytes
};

// CR, LF, 1Ah and NUL bytes included, so any copy that is not byte for byte
// shows.
inline std::string slide_bytes(uint64_t seed) {
  std::mt19937_64 generator(seed);
  std::string bytes(kSlideBytes, '\0');
  for (size_t i = 0; i < bytes.size(); i += 8) {
    uint64_t word = generator();
    for (size_t j = 0; j < 8 && i + j < bytes.size(); ++j) bytes[i + j] = static_cast<char>(word >> (8 * j));
  }
  return bytes;
}

inline TrayFiles make_tray(const Home& home, const std::string& folder, const std::string& name,
                           const std::string& prefix, uint64_t seed) {
  TrayFiles tray{folder, folder + "/" + name + ".DAT", "OUT/" + name + ".BIN", {}, {}};
  std::vector<std::string> lines;
  for (int i = 1; i <= 3; ++i) {
    std::string slide = prefix + std::to_string(i) + ".BIN";
    tray.slides.push_back(slide);
    tray.content[slide] = slide_bytes(seed + i);
    home.write(folder + "/" + slide, tray.content[slide]);
    lines.push_back(slide + ", " + prefix + " number " + std::to_string(i));
  }
  home.tray(folder + "/" + name + ".TRY", "C:\\OUT\\" + name + ".BIN", lines);
  home.write(tray.destination, std::string(kSlideBytes, 'o'));
  return tray;
}

struct TwoTrays {
  explicit TwoTrays(const Home& home)
      : linear(make_tray(home, "L", "LIN", "S", 100)), random(make_tray(home, "R", "RND", "R", 200)) {
    home.config({Home::config_line("LINEAR", "C:\\L\\LIN.TRY"), Home::config_line("RANDOM", "C:\\R\\RND.TRY")});
    paths = {"KESTREL.CFG", "L", "L/LIN.TRY", "L/LIN.DAT", "R", "R/RND.TRY", "R/RND.DAT", "OUT", "OUT/LIN.BIN",
             "OUT/RND.BIN"};
    for (const auto* tray : {&linear, &random})
      for (const auto& slide : tray->slides) paths.insert(tray->folder + "/" + slide);
  }
  TrayFiles linear;
  TrayFiles random;
  std::set<std::string> paths;  // every path the home should hold between runs
};

// The slide a state file's text names, or "" when it names none of the tray's.
inline std::string named_slide(const TrayFiles& tray, const std::string& text) {
  for (const auto& slide : tray.slides)
    if (text == slide + "\r\n") return slide;
  return "";
}

inline bool is_slide_or(const TrayFiles& tray, const std::string& bytes, const std::string& old) {
  if (bytes == old) return true;
  for (const auto& [slide, content] : tray.content)
    if (bytes == content) return true;
  return false;
}

}  // namespace kestrel::test
