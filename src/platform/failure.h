// A failure is any file, directory, text, number, screen or command operation
// that cannot complete. It is thrown as an exception and unwinds to the active
// trap; the program never looks at which failure it was, but the text names it
// for the unhandled-failure report and for kestrel-command's messages.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace kestrel {

class Failure : public std::runtime_error {
 public:
  explicit Failure(const std::string& what, int error_number = 0)
      : std::runtime_error(what), error_number_(error_number) {}
  // The errno behind a failed system call, 0 for a failure of the program's own.
  int error_number() const { return error_number_; }

 private:
  int error_number_;
};

[[noreturn]] void fail(const std::string& what);

// Throws a Failure naming the operation, the path and the errno text.
[[noreturn]] void fail_errno(std::string_view operation, std::string_view path, int err);

// The DOS-style message a user of a command interpreter expects for an errno:
// "File not found", "Access denied", "Insufficient disk space", ...
std::string dos_error_text(int err);

}  // namespace kestrel
