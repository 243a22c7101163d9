// The table of built-in commands and the output helpers they share.
#include "platform/command/builtins.h"

#include <unistd.h>

#include <cerrno>

#include "platform/failure.h"
#include "platform/text.h"

namespace kestrel::command {

namespace {

struct Entry {
  const char* name;
  Builtin run;
};

// A new command needs a row here as well as its declaration in the header.
constexpr Entry kBuiltins[] = {
    {"COPY", copy_command},
    {"DIR", dir_command},
};

}  // namespace

Builtin find_builtin(std::string_view name) {
  for (const auto& entry : kBuiltins)
    if (equal_ignoring_case(name, entry.name)) return entry.run;
  // The interpreter takes nullptr to mean that the word names a program to run.
  return nullptr;
}

// Writes straight to descriptor 1, which redirections replace with dup2. The loop carries on after
// a partial write or an interrupted call.
void say(std::string_view line) {
  std::string text(line);
  text += "\r\n";
  std::string_view rest = text;
  while (!rest.empty()) {
    ssize_t n = ::write(1, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nobody to tell
    rest.remove_prefix(static_cast<size_t>(n));
  }
}

std::string message_for(const std::exception& failure) {
  // An error number of 0 means there is no errno to translate, so the failure's own text is used.
  if (auto* f = dynamic_cast<const Failure*>(&failure); f && f->error_number() != 0)
    return dos_error_text(f->error_number());
  return failure.what();
}

}  // namespace kestrel::command
