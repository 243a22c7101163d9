// errno is translated into a kind and into text in this one place.
#include <cerrno>
#include <cstring>

#include "host/failure.h"

namespace kestrel {

Status Status::from_host(int code) {
  ErrorKind kind;
  switch (code) {
    case 0:
      return Status{};
    case ENOENT:
    case ENOTDIR:
      kind = ErrorKind::kNotFound;
      break;
    case ETXTBSY:  // a program that is running
    case EBUSY:
    case EAGAIN:  // a lock, or a lease being broken
    case EINTR:
      kind = ErrorKind::kHeld;
      break;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      kind = ErrorKind::kDenied;
      break;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      kind = ErrorKind::kNoSpace;
      break;
    case EEXIST:
      kind = ErrorKind::kExists;
      break;
    default:
      kind = ErrorKind::kOther;
  }
  return Status{kind, code};
}

// The values of std::errc are the errno values of the same names.
Status Status::of(std::errc condition) { return from_host(static_cast<int>(condition)); }

bool Status::is(std::errc condition) const { return host_code == static_cast<int>(condition); }

std::string Status::text() const {
  if (host_code != 0) return std::strerror(host_code);
  return kind_text(kind);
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
