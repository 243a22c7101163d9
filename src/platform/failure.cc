// errno is translated into text in this one place.
#include "platform/failure.h"

#include <cerrno>
#include <cstring>

namespace kestrel {

// Throws failures and words their errors. A Failure from fail keeps error number 0, while
// fail_errno stores the errno, which a catcher can pass to dos_error_text for a DOS-style message.
void fail(const std::string& what) { throw Failure(what); }

void fail_errno(std::string_view operation, std::string_view path, int err) {
  std::string what(operation);
  // With an empty path the text is just the operation, a colon and the error, as in "pipe: ...".
  if (!path.empty()) {
    what += " ";
    what += path;
  }
  what += ": ";
  what += std::strerror(err);
  throw Failure(what, err);
}

std::string dos_error_text(int err) {
  switch (err) {
    case ENOENT:
      return "File not found";
    case ENOTDIR:
      return "Path not found";
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return "Access denied";
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return "Insufficient disk space";
    case ENAMETOOLONG:
      return "Invalid path";
    case EMFILE:
    case ENFILE:
      return "Too many open files";
    default:
      return std::string("General failure: ") + std::strerror(err);
  }
}

}  // namespace kestrel
