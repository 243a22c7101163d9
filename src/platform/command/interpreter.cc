// One command line from start to end: redirections first, then the command.
#include "platform/command/interpreter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/command/builtins.h"
#include "platform/command/parse.h"
#include "platform/failure.h"

namespace kestrel::command {

namespace {

void redirect(Drives& drives, const Redirection& r) {
  if (r.target.empty()) fail("Syntax error");
  bool input = r.kind == Redirection::kInput;
  std::string host = is_nul_device(r.target) ? "/dev/null" : drives.host_path(r.target);
  int flags = input ? O_RDONLY : O_WRONLY | O_CREAT | (r.kind == Redirection::kAppend ? O_APPEND : O_TRUNC);
  int fd = ::open(host.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) {
    // A file that cannot be created for lack of its folder is a path problem.
    int err = (errno == ENOENT && !input) ? ENOTDIR : errno;
    fail_errno("open", host, err);
  }
  int target_fd = input ? 0 : 1;
  if (dup2(fd, target_fd) < 0) fail_errno("redirect to", host, errno);
  ::close(fd);
}

}  // namespace

int interpret(std::string_view line) {
  // A command line is a C string; nothing after a NUL byte can be meant.
  line = line.substr(0, line.find('\0'));
  CommandLine command = parse_command_line(line);
  try {
    Drives drives = Drives::from_environment();
    for (const auto& r : command.redirections) redirect(drives, r);
    if (command.words.empty()) return 0;
    Arguments args(command.words.begin() + 1, command.words.end());
    if (Builtin builtin = find_builtin(command.words[0])) return builtin(drives, args);
    return run_program(drives, command.words[0], args);
  } catch (const std::exception& failure) {
    say(message_for(failure));
    return 1;
  }
}

}  // namespace kestrel::command
