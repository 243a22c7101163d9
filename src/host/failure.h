// A failure is any file, directory, text, number, screen or command operation
// that cannot complete. It is thrown as an exception and unwinds to the active
// trap. Its text names it for the unhandled-failure report and for
// kestrel-command's messages; its kind is all the steps may ask of it.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace kestrel {

// What went wrong in the host's terms, as far as the program tells cases
// apart. Each host maps its own error codes to these once, where the call
// that failed is made.
enum class ErrorKind {
  kNone,      // the program's own failure, no host call
  kNotFound,  // no such file or folder
  kHeld,      // another program holds the file; it may let go
  kDenied,    // no permission, a read-only file system, a folder for a file
  kNoSpace,   // the disk or the quota is full
  kExists,    // the name is taken (only the platform's own code meets this)
  kOther,
};

// The outcome of one host operation: no error, or its kind and the host's
// own code for it (0 when a fake made it).
struct Status {
  ErrorKind kind = ErrorKind::kNone;
  int host_code = 0;

  bool ok() const { return kind == ErrorKind::kNone; }
  // The host's words for the error ("No such file or directory").
  std::string text() const;
  // The status of the host error code `code` (on POSIX, an errno value).
  static Status from_host(int code);
  // The status of the host's own code for `condition`, for platform code
  // that finds a failure itself (a folder where a file must be) and for
  // telling host errors apart more finely than by kind.
  static Status of(std::errc condition);
  bool is(std::errc condition) const;
};

// Words for a kind of error, for a status a fake made (no host code).
std::string kind_text(ErrorKind kind);

class Failure : public std::runtime_error {
 public:
  explicit Failure(const std::string& what, Status status = {}) : std::runtime_error(what), status_(status) {}
  ErrorKind kind() const { return status_.kind; }
  // The host's code, for the platform's own finer messages (the
  // interpreter's DOS texts); 0 for a failure of the program's own.
  int error_number() const { return status_.host_code; }
  const Status& status() const { return status_; }

 private:
  Status status_;
};

[[noreturn]] void fail(const std::string& what);

// Throws a Failure naming the operation, the path and the host's text.
[[noreturn]] void fail(std::string_view operation, std::string_view path, const Status& status);
[[noreturn]] void fail(std::string_view operation, std::string_view path, std::errc condition);
// The same for a host error code (errno); the host's own files only.
[[noreturn]] void fail_errno(std::string_view operation, std::string_view path, int err);

// The DOS-style message a user of a command interpreter expects for a host
// error code: "File not found", "Access denied", "Insufficient disk space", ...
std::string dos_error_text(int err);

}  // namespace kestrel
