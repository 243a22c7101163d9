// GetLastError's codes are translated into a kind and into text in this one
// place. A Status's host code is the system's error code.
#include <windows.h>

#include "host/failure.h"
#include "host/names_win32.h"

// Newer than mingw-w64's headers.
#ifndef ERROR_DIRECTORY_NOT_SUPPORTED
#define ERROR_DIRECTORY_NOT_SUPPORTED 336L
#endif
#ifndef ERROR_DISK_QUOTA_EXCEEDED
#define ERROR_DISK_QUOTA_EXCEEDED 1295L
#endif

namespace kestrel {

// Several codes share one kind, but the code itself is kept beside it, so text() and is() still
// work on the exact error.
Status Status::from_host(int code) {
  ErrorKind kind;
  switch (static_cast<DWORD>(code)) {
    case ERROR_SUCCESS:
      return Status{};
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DIRECTORY:  // a file where a folder was named
      kind = ErrorKind::kNotFound;
      break;
    case ERROR_SHARING_VIOLATION:  // another program has it open, sharing too little
    case ERROR_LOCK_VIOLATION:
    case ERROR_BUSY:
    // A file mapped into memory resists changes such as truncation until the mapping is gone, so
    // it counts as held.
    case ERROR_USER_MAPPED_FILE:
      kind = ErrorKind::kHeld;
      break;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_CANT_ACCESS_FILE:
    // This is what a loop of symbolic links gives; it counts as a refusal, not as a missing file.
    case ERROR_CANT_RESOLVE_FILENAME:
    case ERROR_DIRECTORY_NOT_SUPPORTED:
      kind = ErrorKind::kDenied;
      break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_FILE_TOO_LARGE:
    case ERROR_DISK_QUOTA_EXCEEDED:
      kind = ErrorKind::kNoSpace;
      break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      kind = ErrorKind::kExists;
      break;
    // An unlisted code loses only its kind: the system's message for it can still be shown.
    default:
      kind = ErrorKind::kOther;
  }
  return Status{kind, code};
}

// The values of std::errc are not system error codes here, so each condition in use is paired with
// one by hand. For example, no_such_file_or_directory becomes ERROR_FILE_NOT_FOUND, which
// from_host then files under kNotFound.
Status Status::of(std::errc condition) {
  DWORD code;
  switch (condition) {
    case std::errc::no_such_file_or_directory:
      code = ERROR_FILE_NOT_FOUND;
      break;
    case std::errc::not_a_directory:
      code = ERROR_PATH_NOT_FOUND;
      break;
    case std::errc::permission_denied:
      code = ERROR_ACCESS_DENIED;
      break;
    case std::errc::is_a_directory:
      // Windows says "Access is denied" for a folder opened as a file; its
      // own finer code keeps Status::is able to tell the two apart.
      code = ERROR_DIRECTORY_NOT_SUPPORTED;
      break;
    // from_host has no case for this code, so the kind is kOther, while dos_error_text does know
    // it and says "Invalid path".
    case std::errc::invalid_argument:
      code = ERROR_INVALID_NAME;
      break;
    case std::errc::executable_format_error:
      code = ERROR_BAD_EXE_FORMAT;
      break;
    case std::errc::too_many_symbolic_link_levels:
      code = ERROR_CANT_RESOLVE_FILENAME;
      break;
    case std::errc::operation_not_supported:
      code = ERROR_NOT_SUPPORTED;
      break;
    case std::errc::file_exists:
      code = ERROR_FILE_EXISTS;
      break;
    case std::errc::no_space_on_device:
      code = ERROR_DISK_FULL;
      break;
    // A sharing violation brings the kind kHeld, the one for a file that may be let go.
    case std::errc::device_or_resource_busy:
      code = ERROR_SHARING_VIOLATION;
      break;
    // Conditions without a case share this code, so a condition needs a case of its own before
    // is() can tell it from the others.
    default:
      code = ERROR_GEN_FAILURE;
  }
  // The kind comes from the table above, so a status made here agrees with one made from the same
  // code after a failed call.
  return from_host(static_cast<int>(code));
}

// Compares codes, not kinds: ERROR_PATH_NOT_FOUND is not_a_directory, but ERROR_FILE_NOT_FOUND is
// not, though both are kNotFound. A status without a host code matches no condition.
bool Status::is(std::errc condition) const { return host_code != 0 && host_code == of(condition).host_code; }

std::string Status::text() const {
  if (host_code != 0) return win32::system_message(static_cast<DWORD>(host_code));
  return kind_text(kind);
}

// Works from the code because the kinds are divided differently: a missing file and a missing path
// share a kind but not a text, while a sharing violation reads "Access denied" like a true
// refusal.
std::string dos_error_text(int err) {
  switch (static_cast<DWORD>(err)) {
    case ERROR_FILE_NOT_FOUND:
      return "File not found";
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:
      return "Path not found";
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_DIRECTORY_NOT_SUPPORTED:
      return "Access denied";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_QUOTA_EXCEEDED:
    case ERROR_FILE_TOO_LARGE:
      return "Insufficient disk space";
    // A name too long and a name badly formed get the same words.
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_NAME:
      return "Invalid path";
    case ERROR_TOO_MANY_OPEN_FILES:
      return "Too many open files";
    default:
      return "General failure: " + win32::system_message(static_cast<DWORD>(err));
  }
}

}  // namespace kestrel
