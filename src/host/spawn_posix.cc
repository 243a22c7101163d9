// Every child has its standard output (unless redirected) and its standard
// error on one pipe, read to its end onto the screen.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "host/descriptor.h"
#include "host/spawn.h"

namespace kestrel {

// Cuts the running executable's link target after its last slash and appends the name, so
// /opt/k/kestrel with the name tool gives /opt/k/tool. readlink writes no terminating NUL, hence
// the string is built from the returned count.
std::string path_beside_this_program(std::string_view name) {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::string(name);
  std::string self(buf, static_cast<size_t>(n));
  return self.substr(0, self.rfind('/') + 1) + std::string(name);
}

Status check_runnable(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return Status::from_host(errno);
  if (!S_ISREG(st.st_mode) || access(path.c_str(), X_OK) != 0) return Status::from_host(EACCES);
  return {};
}

bool is_system_interpreter(std::string_view) { return false; }

namespace {

// The pointers lead into the strings' own buffers, so the vector passed in must stay alive and
// unchanged while they are used. The closing null marks the end of the list for posix_spawn and
// execv.
std::vector<char*> pointers_to(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (auto& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// The open files as the host's numbers (-1 for none).
int handle_or_none(const OpenFile* file) { return file ? file->handle() : -1; }

}  // namespace

int spawn_onto_screen(std::vector<std::string> argv, const OpenFile* input_file, const OpenFile* output_file,
                      std::vector<std::string> env, const std::function<void(std::string_view)>& shown) {
  int input = handle_or_none(input_file), output = handle_or_none(output_file);
  int fds[2];
  // Close-on-exec keeps both pipe ends out of the child, apart from the copies the dup2 actions
  // place on 1 and 2.
  if (pipe2(fds, O_CLOEXEC) != 0) fail_errno("pipe", "", errno);
  Descriptor from_child(fds[0]), to_screen(fds[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input >= 0) posix_spawn_file_actions_adddup2(&actions, input, 0);
  posix_spawn_file_actions_adddup2(&actions, output >= 0 ? output : to_screen.get(), 1);
  posix_spawn_file_actions_adddup2(&actions, to_screen.get(), 2);
  std::vector<char*> args = pointers_to(argv), envp = pointers_to(env);
  pid_t pid;
  int err = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end has to go before the loop below: while it stayed open, read would never
  // report the end of the output.
  to_screen.reset();
  if (err != 0) fail_errno("start", argv[0], err);
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(from_child.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    shown(std::string_view(buf, static_cast<size_t>(n)));
  }
  int status = 0;
  // Waiting starts only once the pipe is drained, since a child blocked on a full pipe would never
  // exit.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) fail_errno("wait for", argv[0], errno);
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child ended by SIGTERM, signal 15, gives 143.
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

void replace_this_process(const std::vector<std::string>& argv, const OpenFile* input_file,
                          const OpenFile* output_file) {
  int input = handle_or_none(input_file), output = handle_or_none(output_file);
  if ((input >= 0 && dup2(input, 0) < 0) || (output >= 0 && dup2(output, 1) < 0))
    fail_errno("redirect for", argv[0], errno);
  // execv takes pointers to mutable characters, which the const argv cannot give.
  std::vector<std::string> copy = argv;
  std::vector<char*> args = pointers_to(copy);
  execv(args[0], args.data());
  fail_errno("start", argv[0], errno);
}

}  // namespace kestrel
