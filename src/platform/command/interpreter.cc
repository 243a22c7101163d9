// One command line from start to end: redirections first, then the command.
#include "platform/command/interpreter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/atomic_file.h"
#include "platform/command/builtins.h"
#include "platform/command/parse.h"
#include "platform/failure.h"

namespace kestrel::command {

namespace {

using Replacement = std::unique_ptr<AtomicReplacement>;

bool is_file_or_missing(const std::string& host) {
  struct stat st;
  return stat(host.c_str(), &st) != 0 || S_ISREG(st.st_mode);
}

// A built-in command's output to a file is written beside it and takes its
// place once the command is done, so a reader (another run reading its
// listing) never finds the file half written. A program started by name
// takes over this process, so it writes to the file itself.
void redirect_whole(const std::string& host, Replacement& output) {
  int err = 0;
  if (!can_replace(host, &err)) fail_errno("open", host, err == ENOENT ? ENOTDIR : err);
  if (output) output->commit(AtomicReplacement::Durability::kVisibleOnly);
  output = std::make_unique<AtomicReplacement>(host);
  if (dup2(output->fd(), 1) < 0) fail_errno("redirect to", host, errno);
}

void redirect(Drives& drives, const Redirection& r, bool whole, Replacement& output) {
  if (r.target.empty()) fail("Syntax error");
  bool input = r.kind == Redirection::kInput;
  std::string host = is_nul_device(r.target) ? "/dev/null" : drives.host_path(r.target);
  if (whole && r.kind == Redirection::kOutput && !is_nul_device(r.target) && is_file_or_missing(host))
    return redirect_whole(host, output);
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
  Replacement output;
  int status = 0;
  try {
    Drives drives = Drives::from_environment();
    Builtin builtin = command.words.empty() ? nullptr : find_builtin(command.words[0]);
    bool whole = builtin || command.words.empty();
    for (const auto& r : command.redirections) redirect(drives, r, whole, output);
    Arguments args;
    if (!command.words.empty()) args.assign(command.words.begin() + 1, command.words.end());
    if (builtin)
      status = builtin(drives, args);
    else if (!command.words.empty())
      status = run_program(drives, command.words[0], args);
  } catch (const std::exception& failure) {
    say(message_for(failure));
    status = 1;
  }
  if (!output) return status;
  try {
    output->commit(AtomicReplacement::Durability::kVisibleOnly);
  } catch (const std::exception&) {
    return 1;
  }
  return status;
}

}  // namespace kestrel::command
