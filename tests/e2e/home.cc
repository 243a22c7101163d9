#include "home.h"

#include <fcntl.h>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace kestrel::test {

void set_variable(std::vector<std::string>& env, const std::string& setting) {
  bool unset = setting.find('=') == std::string::npos;
  std::string name = unset ? setting + "=" : setting.substr(0, setting.find('=') + 1);
  std::erase_if(env, [&](const std::string& e) { return e.starts_with(name); });
  if (!unset) env.push_back(setting);
}

Home::Home() = default;

std::string Home::at_home(std::string text) const {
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
  std::string folder = rel.substr(0, rel.rfind('/') + 1);
  for (const auto& slide : slides) {
    text += slide + "\r\n";
    std::string name = slide.substr(0, slide.rfind(','));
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

namespace {
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
}  // namespace

PlainRun Home::run_plain(const std::vector<std::string>& args, const std::string& out_file,
                         double timeout_seconds) const {
  std::string out_path = dir_.path() + "/../" + std::to_string(getpid()) + "-" + std::to_string(rand()) + ".out";
  std::string err_path = out_path + ".err";
  std::vector<std::string> env = environment();
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = kestrel();
  std::vector<std::string> words = args;
  std::vector<char*> argv{program.data()};
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::string cwd = dir_.path();
  std::string out_target = out_file.empty() ? out_path : out_file;
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(127);
    int in = open("/dev/null", O_RDONLY);
    int out = open(out_target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (out_file == kClosedStream) close(1);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  PlainRun result;
  int status = 0;
  for (double waited = 0;; waited += 0.01) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (waited > timeout_seconds) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    usleep(10000);
  }
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = slurp(out_path);
  result.err = slurp(err_path);
  unlink(out_path.c_str());
  unlink(err_path.c_str());
  return result;
}

}  // namespace kestrel::test
