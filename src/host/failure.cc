/*
 * Builds the message of a Failure and throws it. A std::errc or a host code is first made into a
 * Status, and the overload taking a Status joins operation, path and text.
 */
#include "host/failure.h"

namespace kestrel {

std::string kind_text(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::kNone:
      return "no error";
    case ErrorKind::kNotFound:
      return "not found";
    case ErrorKind::kHeld:
      return "held by another program";
    case ErrorKind::kDenied:
      return "access denied";
    case ErrorKind::kNoSpace:
      return "no space left";
    case ErrorKind::kExists:
      return "the name is taken";
    case ErrorKind::kOther:
      break;
  }
  return "failed";
}

void fail(const std::string& what) { throw Failure(what); }

void fail(std::string_view operation, std::string_view path, const Status& status) {
  std::string what(operation);
  // Without a path the message closes up: "open" with a kDenied status of no host code gives
  // "open: access denied".
  if (!path.empty()) {
    what += " ";
    what += path;
  }
  what += ": ";
  what += status.text();
  // The status travels along, so a handler can ask for the kind without reading the text.
  throw Failure(what, status);
}

void fail(std::string_view operation, std::string_view path, std::errc condition) {
  fail(operation, path, Status::of(condition));
}

void fail_errno(std::string_view operation, std::string_view path, int err) {
  fail(operation, path, Status::from_host(err));
}

}  // namespace kestrel
