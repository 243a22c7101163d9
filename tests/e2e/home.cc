/*
 * Lays out slide trays and configuration on disk, then starts the program over them. Both runners
 * take the binary from the build folder, use the scratch folder as working directory and rebuild
 * the environment for each run, so files and settings must be in place before the run starts. What
 * one run leaves in the folder is there for the next.
 */
#include "home.h"

#include <cstdlib>

namespace kestrel::test {

void set_variable(std::vector<std::string>& env, const std::string& setting) {
  bool unset = setting.find('=') == std::string::npos;
  // The "=" stays in the name so that only the exact variable matches: "TERM" removes "TERM=xterm"
  // but not "TERMINFO=x".
  std::string name = unset ? setting + "=" : setting.substr(0, setting.find('=') + 1);
  std::erase_if(env, [&](const std::string& e) { return e.starts_with(name); });
  if (!unset) env.push_back(setting);
}

Home::Home() = default;

std::string Home::at_home(std::string text) const {
  // Stepping past the inserted path keeps an "@" inside it from being replaced again, without end.
  for (size_t at = 0; (at = text.find('@', at)) != std::string::npos; at += dir_.path().size())
    text.replace(at, 1, dir_.path());
  return text;
}

std::string Home::build_dir() const {
  const char* dir = std::getenv("KESTREL_BUILD_DIR");
  return dir ? dir : ".";
}

std::string Home::kestrel() const { return build_dir() + "/kestrel"; }

std::string Home::config_line(const std::string& keyword, const std::string& tray_path) {
  std::string line = keyword;
  line.resize(16, ' ');
  return line + tray_path;
}

void Home::tray(const std::string& rel, const std::string& destination, const std::vector<std::string>& slides) const {
  std::string text = "DESTINATION=" + destination + "\r\n";
  // Without a slash, rfind gives npos and adding 1 wraps to 0, leaving the folder empty.
  std::string folder = rel.substr(0, rel.rfind('/') + 1);
  for (const auto& slide : slides) {
    text += slide + "\r\n";
    std::string name = slide.substr(0, slide.rfind(','));
    // Wildcard names get no file, and an existing entry is kept, so a test can first make a folder
    // named like a slide.
    if (!name.empty() && name.find_first_of("*?") == std::string::npos && !dir_.exists(folder + name))
      dir_.write(folder + name, "slide " + name + "\n");
  }
  dir_.write(rel, text);
}

void Home::config(const std::vector<std::string>& lines) const {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  dir_.write("KESTREL.CFG", text);
}

std::vector<std::string> Home::environment() const {
  std::vector<std::string> env = {"KESTREL_DRIVES=C=" + dir_.path(), "PATH=/usr/bin:/bin", "TERM=xterm",
                                  "LANG=C.UTF-8"};
  // Settings apply in the order given, so a later one wins, over the defaults too.
  for (const auto& setting : settings_) set_variable(env, setting);
  return env;
}

PtyRun Home::run_on_terminal(double timeout_seconds, const std::vector<std::string>& args) const {
  PtyOptions options;
  options.argv = {kestrel()};
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  options.env = environment();
  options.cwd = dir_.path();
  options.timeout_seconds = timeout_seconds;
  return run_on_pty(options);
}

PlainRun Home::run_plain(const std::vector<std::string>& args, const std::string& out_file,
                         double timeout_seconds) const {
  LaunchOptions options;
  options.argv = {kestrel()};
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  options.env = environment();
  options.cwd = dir_.path();
  options.out_file = out_file;
  return Launched(options).finish(timeout_seconds);
}

}  // namespace kestrel::test
