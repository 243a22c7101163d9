// The table of built-in commands and the output helpers they share.
#include "interpreter/builtins.h"

#include "host/atomic_file.h"
#include "host/failure.h"
#include "pc/letter_case.h"

namespace kestrel::command {

namespace {

struct Entry {
  const char* name;
  Builtin run;
};

constexpr Entry kBuiltins[] = {
    {"COPY", copy_command},
    {"DIR", dir_command},
};

}  // namespace

Builtin find_builtin(std::string_view name) {
  // The scan returns at the first name that matches, so a second entry under the same name would
  // not be reached.
  for (const auto& entry : kBuiltins)
    if (equal_ignoring_case(name, entry.name)) return entry.run;
  return nullptr;
}

void Session::say(std::string_view line) {
  if (discard_output) return;
  thread_local std::string text;  // its room kept for the next line
  text.assign(line);
  text += "\r\n";
  // Without a redirection the line goes to the console. With one, the first failed write stays in
  // output_failure and later lines are dropped, so a later error cannot replace it.
  if (!output)
    console.write(text);
  else if (output_failure.ok())
    output_failure = output->write(text);
}

void require_replaceable(Drives& drives, std::string_view operation, const std::string& host, Links links,
                         ReplacementTarget* found, const FileStatus* own) {
  if (Status status = replaceable(host, drives.files(), links, found, own); !status.ok())
    fail_making(operation, host, status);
}

void fail_making(std::string_view operation, const std::string& host, const Status& status) {
  // For COPY to C:\NOWHERE\DEST.GIF a plain not-found status would read as a missing file; as
  // not_a_directory it is told as "Path not found".
  bool no_folder = status.kind == ErrorKind::kNotFound;
  fail(operation, host, no_folder ? Status::of(std::errc::not_a_directory) : status);
}

std::string message_for(const std::exception& failure) {
  // The pointer form of the cast gives null for other exceptions; they and failures numbered 0
  // keep their own text.
  if (auto* f = dynamic_cast<const Failure*>(&failure); f && f->error_number() != 0)
    return dos_error_text(f->error_number());
  return failure.what();
}

}  // namespace kestrel::command
