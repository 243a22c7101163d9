// Test helper: starts the real kestrel-command from the build folder with a
// given drive table, working directory and environment, and collects what it
// writes, its exit status, or lets the test signal it mid-way.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace kestrel::test {

inline std::string interpreter_binary() {
  const char* dir = std::getenv("KESTREL_BUILD_DIR");
  return std::string(dir ? dir : ".") + "/kestrel-command";
}

struct InterpreterResult {
  std::string out;  // standard output
  std::string err;  // standard error
  int status = -1;  // exit status, or 128 + signal
  std::vector<std::string> lines() const {
    std::vector<std::string> result;
    size_t start = 0;
    for (size_t end; (end = out.find("\r\n", start)) != std::string::npos; start = end + 2)
      result.push_back(out.substr(start, end - start));
    return result;
  }
};

struct InterpreterOptions {
  std::string program = interpreter_binary();
  std::string drives;               // KESTREL_DRIVES
  std::string cwd;                  // host folder to start in
  std::string path = "/usr/bin:/bin";
  std::optional<std::vector<std::string>> argv;  // arguments after the program name; default {"/C", line}
  double timeout_seconds = 20;
};

class InterpreterProcess {
 public:
  InterpreterProcess(const std::string& line, const InterpreterOptions& options) {
    std::vector<std::string> args = {options.program};
    if (options.argv)
      args.insert(args.end(), options.argv->begin(), options.argv->end());
    else
      args.insert(args.end(), {"/C", line});
    std::vector<std::string> env = {"KESTREL_DRIVES=" + options.drives, "PATH=" + options.path, "LANG=C"};
    if (pipe2(out_, O_CLOEXEC) != 0 || pipe2(err_, O_CLOEXEC) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out_[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_[1], 2);
    posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out_[1]);
    ::close(err_[1]);
    timeout_ = options.timeout_seconds;
  }
  ~InterpreterProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    ::close(out_[0]);
    ::close(err_[0]);
  }
  pid_t pid() const { return pid_; }

  // Reads both outputs to their end (killing the child after the timeout).
  InterpreterResult finish() {
    InterpreterResult result;
    if (pid_ <= 0) return result;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_);
    bool out_open = true, err_open = true;
    while (out_open || err_open) {
      pollfd fds[2] = {{out_open ? out_[0] : -1, POLLIN, 0}, {err_open ? err_[0] : -1, POLLIN, 0}};
      if (poll(fds, 2, 100) < 0) continue;
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid_, SIGKILL);
        break;
      }
      drain(fds[0], out_[0], result.out, out_open);
      drain(fds[1], err_[0], result.err, err_open);
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
  }

  // Kills the child and reaps it, so its process id is free again.
  void kill_now() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  static void drain(const pollfd& p, int fd, std::string& into, bool& open) {
    if (!open || !(p.revents & (POLLIN | POLLHUP | POLLERR))) return;
    char buf[4096];
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0)
      into.append(buf, static_cast<size_t>(n));
    else if (n == 0 || errno != EINTR)
      open = false;
  }

  pid_t pid_ = -1;
  int out_[2] = {-1, -1};
  int err_[2] = {-1, -1};
  double timeout_ = 20;
};

inline InterpreterResult run_interpreter(const std::string& line, const InterpreterOptions& options) {
  return InterpreterProcess(line, options).finish();
}

}  // namespace kestrel::test
