#include "host/failure.h"

namespace kestrel {

void fail(const std::string& what) { throw Failure(what); }

void fail(std::string_view operation, std::string_view path, const Status& status) {
  std::string what(operation);
  if (!path.empty()) {
    what += " ";
    what += path;
  }
  what += ": ";
  what += status.text();
  throw Failure(what, status);
}

void fail(std::string_view operation, std::string_view path, std::errc condition) {
  fail(operation, path, Status::of(condition));
}

void fail_errno(std::string_view operation, std::string_view path, int err) {
  fail(operation, path, Status::from_host(err));
}

}  // namespace kestrel
