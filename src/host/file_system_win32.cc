// The file system and clock of a Windows host. Each call's GetLastError is
// mapped to a Status here and nowhere else. Open files are the C runtime's
// descriptors over the system's handles, so the portable code keeps its
// descriptor numbers and 0, 1 and 2 stay the standard streams.
//
// Sharing decides what another program's open file allows. Every file this
// program opens shares reading, writing and deleting, so it never stands in
// another's way. A file another program has open without sharing deletion
// cannot be replaced while it is open: the probe of a destination counts it
// as held, and the run waits for it.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <io.h>
#include <winioctl.h>

#include <fcntl.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "host/file_system.h"
#include "host/file_system_win32.h"
#include "host/names_win32.h"

namespace kestrel {

namespace {

using win32::system_path;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

Status last_error() { return Status::from_host(static_cast<int>(GetLastError())); }
Status result(bool ok) { return ok ? Status{} : last_error(); }
Status error(DWORD code) { return Status::from_host(static_cast<int>(code)); }

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// Gives `h` a descriptor; the descriptor owns it from then on.
Status descriptor_for(HANDLE h, int flags, int* fd) {
  *fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), flags | _O_BINARY | _O_NOINHERIT);
  if (*fd >= 0) return {};
  CloseHandle(h);
  return error(ERROR_TOO_MANY_OPEN_FILES);
}

HANDLE open_handle(const std::string& path, DWORD access, DWORD share, DWORD disposition, DWORD flags = 0) {
  return CreateFileW(system_path(path).c_str(), access, share, nullptr, disposition,
                     flags | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (ok()) CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool ok() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  HANDLE get() const { return h_; }
  HANDLE release() { return std::exchange(h_, INVALID_HANDLE_VALUE); }
  void reset(HANDLE h) {
    if (ok()) CloseHandle(h_);
    h_ = h;
  }

 private:
  HANDLE h_;
};

// The system's time stamps count 100 ns from 1601.
int64_t nanoseconds(const FILETIME& t) {
  int64_t ticks = static_cast<int64_t>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
  return (ticks - 116'444'736'000'000'000) * 100;
}

// Users are SIDs; the program compares them as numbers, given out here in
// the order the SIDs are met, from 1. This process's user and the default
// owner of what it makes (the Administrators group, for an elevated run)
// are the same number: both are this process acting. What the system
// itself owns (SYSTEM, TrustedInstaller) is 0, as root's is on POSIX hosts,
// so its links are followed; this process is never 0, so the rules for a
// run as root do not apply, and an owner that cannot be told is no one.
constexpr uint32_t kSystemOwner = 0;
constexpr uint32_t kUnknownOwner = 0xFFFFFFFF;

bool is_system_sid(PSID sid) {
  if (IsWellKnownSid(sid, WinLocalSystemSid)) return true;
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(sid, &text)) return false;
  bool installer = std::wstring_view(text) == L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
  LocalFree(text);
  return installer;
}

class Owners {
 public:
  uint32_t number_of(PSID sid) {
    if (sid == nullptr || !IsValidSid(sid)) return kUnknownOwner;
    self();
    uint32_t number = intern(sid);
    return number != self_ && is_system_sid(sid) ? kSystemOwner : number;
  }
  uint32_t self() {
    if (self_ != 0) return self_;
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return self_ = kUnknownOwner - 1;
    for (TOKEN_INFORMATION_CLASS which : {TokenUser, TokenOwner}) {
      DWORD size = 0;
      GetTokenInformation(token, which, nullptr, 0, &size);
      std::vector<BYTE> buffer(size);
      if (size == 0 || !GetTokenInformation(token, which, buffer.data(), size, &size)) continue;
      PSID sid = which == TokenUser ? reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid
                                    : reinterpret_cast<TOKEN_OWNER*>(buffer.data())->Owner;
      uint32_t number = intern(sid);
      if (self_ == 0) self_ = number;
      if (number != self_) aliases_.push_back(number);
    }
    CloseHandle(token);
    return self_;
  }

 private:
  uint32_t intern(PSID sid) {
    DWORD length = GetLengthSid(sid);
    for (size_t i = 0; i < sids_.size(); ++i) {
      if (sids_[i].size() == length && EqualSid(sid, sids_[i].data())) {
        uint32_t number = static_cast<uint32_t>(i + 1);
        for (uint32_t alias : aliases_)
          if (alias == number) return self_;
        return number;
      }
    }
    auto* bytes = static_cast<BYTE*>(sid);
    sids_.emplace_back(bytes, bytes + length);
    return static_cast<uint32_t>(sids_.size());
  }

  std::vector<std::vector<BYTE>> sids_;
  std::vector<uint32_t> aliases_;
  uint32_t self_ = 0;
};

Owners& owners() {
  static Owners table;
  return table;
}

uint32_t owner_of(HANDLE h) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                      &descriptor) != ERROR_SUCCESS)
    return kUnknownOwner;
  uint32_t number = owners().number_of(owner);
  LocalFree(descriptor);
  return number;
}

// A reparse point that stands for another name: a symbolic link or a
// junction. Others (deduplicated or cloud files) are files like any other.
bool is_name_surrogate(DWORD tag) { return (tag & 0x20000000) != 0; }

FileStatus to_status(HANDLE h, const BY_HANDLE_FILE_INFORMATION& info, bool as_link) {
  FileStatus out;
  bool folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  out.type = folder ? FileType::kFolder : FileType::kFile;
  out.id = {info.dwVolumeSerialNumber, (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  out.modified_ns = nanoseconds(info.ftLastWriteTime);
  out.links = info.nNumberOfLinks;
  out.size = folder ? 0 : (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  out.read_only = !folder && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  out.permissions = folder ? 0777 : out.read_only ? 0444 : 0666;
  out.owner = owner_of(h);
  if (as_link && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag) &&
        is_name_surrogate(tag.ReparseTag)) {
      out.type = FileType::kOther;
      out.link = true;
      std::string target;
      if (win32::read_link(h, &target).ok()) out.size = target.size();
    }
  }
  return out;
}

Status status_of(const std::string& path, FileStatus* out, bool as_link) {
  if (path == "/") {  // the drives
    *out = FileStatus{};
    out->type = FileType::kFolder;
    out->permissions = 0555;
    return {};
  }
  DWORD flags = as_link ? FILE_FLAG_OPEN_REPARSE_POINT : 0;
  Handle h(open_handle(path, FILE_READ_ATTRIBUTES | READ_CONTROL, kShareAll, OPEN_EXISTING, flags));
  if (!h.ok() && GetLastError() == ERROR_ACCESS_DENIED)
    h.reset(open_handle(path, FILE_READ_ATTRIBUTES, kShareAll, OPEN_EXISTING, flags));
  if (!h.ok()) return last_error();
  if (GetFileType(h.get()) != FILE_TYPE_DISK) {
    *out = FileStatus{};
    out->type = FileType::kOther;
    out->permissions = 0666;
    return {};
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h.get(), &info)) return last_error();
  *out = to_status(h.get(), info, as_link);
  return {};
}

// Whether anything else has the file at `path` open: an open that shares
// nothing is refused then, whatever the other open shares.
bool open_elsewhere(const std::string& path) {
  Handle h(open_handle(path, GENERIC_READ, 0, OPEN_EXISTING));
  return !h.ok() && GetLastError() == ERROR_SHARING_VIOLATION;
}

// Whether every other open of the file at `path` shares deletion, which a
// rename over it needs.
bool deletion_shared(const std::string& path) {
  Handle h(open_handle(path, DELETE, kShareAll, OPEN_EXISTING));
  return h.ok() || GetLastError() != ERROR_SHARING_VIOLATION;
}

Status rename_posix(const std::string& from, const std::string& to);

// A file with the read-only attribute, which the system itself refuses to
// write, replace or remove. Wine run by root would write it all the same, so
// every such call asks first.
bool read_only_file(const std::string& path) {
  DWORD attributes = GetFileAttributesW(system_path(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
         !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Whether this system renames over a file that is open elsewhere (sharing
// deletion), as POSIX does; learnt once, on two scratch files of its own.
bool renames_over_open_files() {
  static const bool works = [] {
    wchar_t folder[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, folder);
    if (n == 0 || n > MAX_PATH) return false;
    std::string base = win32::host_path_of(folder) + "/.~kestrel-rename-probe." + std::to_string(GetCurrentProcessId());
    std::string from = base + ".a", to = base + ".b";
    Handle a(open_handle(from, GENERIC_WRITE, kShareAll, CREATE_ALWAYS));
    Handle b(open_handle(to, GENERIC_WRITE, kShareAll, CREATE_ALWAYS));
    bool renamed = a.ok() && b.ok() && rename_posix(from, to).ok();
    DeleteFileW(system_path(from).c_str());
    DeleteFileW(system_path(to).c_str());
    return renamed;
  }();
  return works;
}

// FileRenameInfoEx, which mingw-w64's headers give only to a later target.
constexpr auto kRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

// A rename that replaces `to` even while it is open elsewhere (sharing
// deletion): its name goes at once, and the open file lives on unnamed.
Status rename_posix(const std::string& from, const std::string& to) {
  Handle h(open_handle(from, DELETE | SYNCHRONIZE, kShareAll, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT));
  if (!h.ok()) return last_error();
  std::wstring target = system_path(to);
  std::vector<BYTE> buffer(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->Flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, target.data(), info->FileNameLength);
  return result(SetFileInformationByHandle(h.get(), kRenameInfoEx, info, static_cast<DWORD>(buffer.size())));
}

// A lock far past the end of any file: it stops no one from reading or
// writing the file, only another run from taking the same lock.
constexpr DWORD kTurnLockHigh = 0x7FFFFFFF;
constexpr DWORD kTurnLockLow = 0xFFFFFF00;

class Win32FileSystem : public FileSystem {
 public:
  Status status(const std::string& path, FileStatus* out) override { return status_of(path, out, false); }

  Status link_status(const std::string& path, FileStatus* out) override { return status_of(path, out, true); }

  uint32_t user_id() override { return owners().self(); }

  // A drive table's folder is made whole from its setting already
  // (host_folder_of_setting): the path stands as it is.
  Status real_path(const std::string& path, std::string* out) override {
    *out = path;
    return {};
  }

  bool name_exists(const std::string& path) override {
    return path == "/" || GetFileAttributesW(system_path(path).c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  Status read_folder(const std::string& path, const std::function<void(const FolderEntry&)>& each) override {
    if (path == "/") {
      DWORD drives = GetLogicalDrives();
      for (int i = 0; i < 26; ++i) {
        std::string name = {static_cast<char>('A' + i), ':'};
        if (drives & (1u << i)) each(FolderEntry{name, false});
      }
      return {};
    }
    std::wstring pattern = system_path(path);
    if (!pattern.empty() && pattern.back() != L'\\') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                FIND_FIRST_EX_LARGE_FETCH);
    if (h == INVALID_HANDLE_VALUE) {
      DWORD code = GetLastError();
      return code == ERROR_FILE_NOT_FOUND ? Status{} : error(code);  // an empty drive has not even "."
    }
    do {
      std::string name = win32::narrow(found.cFileName);
      bool link = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && is_name_surrogate(found.dwReserved0);
      if (name != "." && name != "..") each(FolderEntry{name, link});
    } while (FindNextFileW(h, &found));
    DWORD code = GetLastError();
    FindClose(h);
    return code == ERROR_NO_MORE_FILES ? Status{} : error(code);
  }

  Status read_link(const std::string& path, std::string* target) override {
    Handle h(open_handle(path, FILE_READ_ATTRIBUTES, kShareAll, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT));
    if (!h.ok()) return last_error();
    return win32::read_link(h.get(), target);
  }

  // A folder may take new names when it may be opened to add a file, a file
  // may be written when it may be opened to write. Another program's hold
  // is no denial: it may let go.
  Status check_writable(const std::string& path, bool folder) override {
    if (!folder && read_only_file(path)) return error(ERROR_ACCESS_DENIED);
    DWORD access = folder ? FILE_ADD_FILE | FILE_DELETE_CHILD : FILE_WRITE_DATA;
    Handle h(open_handle(path, access, kShareAll, OPEN_EXISTING));
    if (!h.ok() && folder && GetLastError() == ERROR_ACCESS_DENIED)  // removing may be the folder's owner's alone
      h.reset(open_handle(path, FILE_ADD_FILE, kShareAll, OPEN_EXISTING));
    if (h.ok()) return {};
    DWORD code = GetLastError();
    return code == ERROR_SHARING_VIOLATION ? Status{} : error(code);
  }

  Status check_executable(const std::string& path) override {
    Handle h(open_handle(path, FILE_EXECUTE, kShareAll, OPEN_EXISTING));
    if (!h.ok()) return last_error();
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h.get(), &info)) return last_error();
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return error(ERROR_ACCESS_DENIED);
    return {};
  }

  Status remove(const std::string& path) override {
    if (read_only_file(path)) return error(ERROR_ACCESS_DENIED);
    return result(DeleteFileW(system_path(path).c_str()));
  }

  // A rename over a file open elsewhere is refused as a denial; it is a hold
  // that ends when the other program lets go.
  Status rename(const std::string& from, const std::string& to) override {
    if (read_only_file(to)) return error(ERROR_ACCESS_DENIED);
    Status renamed = renames_over_open_files() ? rename_posix(from, to) : Status{ErrorKind::kOther, 0};
    if (!renamed.ok()) {
      renamed = result(MoveFileExW(system_path(from).c_str(), system_path(to).c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    }
    if (renamed.kind == ErrorKind::kDenied && open_elsewhere(to)) return error(ERROR_SHARING_VIOLATION);
    return renamed;
  }

  uint64_t free_bytes(const std::string& folder) override {
    ULARGE_INTEGER available;
    if (!GetDiskFreeSpaceExW(system_path(folder).c_str(), &available, nullptr, nullptr)) return 0;
    return available.QuadPart;
  }

  uint64_t volume_id(const std::string& folder) override {
    FileStatus st;
    return status(folder, &st).ok() ? st.id.device : 0;
  }

  std::string working_directory() override {
    DWORD need = GetCurrentDirectoryW(0, nullptr);
    std::wstring cwd(need, L'\0');
    DWORD got = GetCurrentDirectoryW(need, cwd.data());
    if (got == 0 || got >= need) return "/";
    cwd.resize(got);
    return win32::with_system_case(win32::host_path_of(cwd));
  }

  Status change_directory(const std::string& path) override {
    return result(SetCurrentDirectoryW(system_path(path).c_str()));
  }

  Status open(const std::string& path, OpenMode mode, int* fd) override {
    switch (mode) {
      case OpenMode::kRead: {
        Handle h(open_handle(path, GENERIC_READ, kShareAll, OPEN_EXISTING));
        if (!h.ok()) return last_error();
        BY_HANDLE_FILE_INFORMATION info;
        if (GetFileType(h.get()) != FILE_TYPE_DISK) return error(ERROR_INVALID_FUNCTION);
        if (!GetFileInformationByHandle(h.get(), &info)) return last_error();
        if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return Status::of(std::errc::is_a_directory);
        return descriptor_for(h.release(), _O_RDONLY, fd);
      }
      case OpenMode::kWrite:
        return open_for_writing(path, OPEN_ALWAYS, true, fd);
      case OpenMode::kProbe:
        return probe(path, fd);
    }
    return error(ERROR_INVALID_PARAMETER);
  }

  Status open_stream(const std::string& path, StreamMode mode, int* fd) override {
    switch (mode) {
      case StreamMode::kInput: {
        Handle h(open_handle(path, GENERIC_READ, kShareAll, OPEN_EXISTING));
        if (!h.ok()) return last_error();
        return descriptor_for(h.release(), _O_RDONLY, fd);
      }
      case StreamMode::kOutput:
        return open_for_writing(path, OPEN_ALWAYS, true, fd);
      case StreamMode::kAppend: {
        if (read_only_file(path)) return error(ERROR_ACCESS_DENIED);
        // Appending access alone: every write lands at the end.
        Handle h(open_handle(path, FILE_APPEND_DATA | SYNCHRONIZE, kShareAll, OPEN_ALWAYS));
        if (!h.ok()) return folder_or(path, last_error());
        return descriptor_for(h.release(), _O_WRONLY | _O_APPEND, fd);
      }
    }
    return error(ERROR_INVALID_PARAMETER);
  }

  Status read(int fd, char* buffer, size_t size, size_t* got) override {
    DWORD n = 0;
    DWORD want = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<DWORD>(size);
    if (!ReadFile(handle_of(fd), buffer, want, &n, nullptr)) {
      DWORD code = GetLastError();
      if (code != ERROR_BROKEN_PIPE && code != ERROR_HANDLE_EOF) return error(code);  // a pipe's end is its end
      n = 0;
    }
    *got = n;
    return {};
  }

  Status write(int fd, std::string_view bytes) override {
    return Status::from_host(win32::write_all(handle_of(fd), bytes));
  }

  Status flush(int fd) override {
    HANDLE h = handle_of(fd);
    if (GetFileType(h) != FILE_TYPE_DISK) return {};
    return result(FlushFileBuffers(h));
  }

  Status close(int fd) override { return result(_close(fd) == 0); }

  // A lock another program keeps on any part of the file.
  bool held_by_another_program(int fd) override {
    HANDLE h = handle_of(fd);
    if (GetFileType(h) != FILE_TYPE_DISK) return false;
    OVERLAPPED at{};
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, kTurnLockHigh, &at))
      return GetLastError() == ERROR_LOCK_VIOLATION;
    UnlockFileEx(h, 0, MAXDWORD, kTurnLockHigh, &at);
    return false;
  }

  Status open_to_lock(const std::string& path, int* fd) override {
    Handle h(open_handle(path, GENERIC_READ, kShareAll, OPEN_EXISTING));
    if (!h.ok()) return last_error();
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(h.get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(h.get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
      return error(ERROR_INVALID_FUNCTION);
    return descriptor_for(h.release(), _O_RDONLY, fd);
  }

  // A byte-range lock, which the system drops when its handle closes or its
  // holder ends, however it ends.
  Status try_lock(int fd) override {
    OVERLAPPED at{};
    at.Offset = kTurnLockLow;
    at.OffsetHigh = kTurnLockHigh;
    return result(LockFileEx(handle_of(fd), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at));
  }

  // Windows has no unnamed files: the named ones, and their sweep, serve.
  Status create_unnamed(const std::string&, uint32_t, int*) override { return error(ERROR_NOT_SUPPORTED); }
  Status name_unnamed(int, const std::string&) override { return error(ERROR_NOT_SUPPORTED); }

  Status create_private(const std::string& path, int* fd) override {
    Handle h(open_handle(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, CREATE_NEW,
                         FILE_FLAG_OPEN_REPARSE_POINT));
    if (!h.ok()) return last_error();
    return descriptor_for(h.release(), _O_RDWR, fd);
  }

  // A file's rights are its folder's, inherited; only the read-only
  // attribute is its own, and a replacement never makes a read-only file.
  Status set_permissions(int, uint32_t) override { return {}; }
  Status set_owner(int fd, uint32_t owner, uint32_t) override {
    return owner == owner_of(handle_of(fd)) ? Status{} : error(ERROR_ACCESS_DENIED);
  }
  uint32_t new_file_permissions() override { return 0666; }

  int64_t process_id() override { return GetCurrentProcessId(); }

  bool process_exists(int64_t pid) override {
    HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (h == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
    bool running = WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
    CloseHandle(h);
    return running;
  }

  int64_t now_ns() override {
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    return nanoseconds(now);
  }

  void sleep(std::chrono::milliseconds pause) override { Sleep(static_cast<DWORD>(pause.count())); }

 private:
  // A folder opened as a file is refused as a denial; it is told apart.
  static Status folder_or(const std::string& path, Status status) {
    DWORD attributes = GetFileAttributesW(system_path(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
      return Status::of(std::errc::is_a_directory);
    return status;
  }

  // Created, or emptied once it is known not to be read-only (the system
  // refuses to open such a file for writing at all).
  static Status open_for_writing(const std::string& path, DWORD disposition, bool empty, int* fd) {
    if (read_only_file(path)) return error(ERROR_ACCESS_DENIED);
    Handle h(open_handle(path, GENERIC_WRITE, kShareAll, disposition));
    if (!h.ok()) return folder_or(path, last_error());
    if (empty && GetFileType(h.get()) == FILE_TYPE_DISK && !SetEndOfFile(h.get())) return last_error();
    return descriptor_for(h.release(), _O_WRONLY, fd);
  }

  // Opened as the copy will replace it. One that another program has open
  // is held unless every other open shares deletion and the system renames
  // over open files; under Wine and before Windows 10 it is held either way.
  static Status probe(const std::string& path, int* fd) {
    if (read_only_file(path)) return error(ERROR_ACCESS_DENIED);
    // An open that shares nothing succeeds only while no other is open. It
    // is closed at once, so that nobody who opens the file meanwhile is
    // turned away; what the copy meets later is the copy's to handle.
    Handle alone(open_handle(path, GENERIC_WRITE, 0, OPEN_EXISTING));
    DWORD code = alone.ok() ? ERROR_SUCCESS : GetLastError();
    if (!alone.ok() && code != ERROR_SHARING_VIOLATION) return folder_or(path, error(code));
    alone.reset(INVALID_HANDLE_VALUE);
    bool others = code == ERROR_SHARING_VIOLATION;
    if (others && (!deletion_shared(path) || !renames_over_open_files())) return error(ERROR_SHARING_VIOLATION);
    Handle shared(open_handle(path, GENERIC_WRITE, kShareAll, OPEN_EXISTING));
    if (!shared.ok()) return last_error();
    return descriptor_for(shared.release(), _O_WRONLY, fd);
  }
};

}  // namespace

namespace win32 {

Status read_link(HANDLE h, std::string* target) {
  // The layout of the system's reparse data for links and junctions.
  struct Reparse {
    ULONG tag;
    USHORT length;
    USHORT reserved;
    USHORT substitute_offset, substitute_length, print_offset, print_length;
  };
  std::vector<BYTE> buffer(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
  DWORD got = 0;
  if (!DeviceIoControl(h, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.data(), static_cast<DWORD>(buffer.size()),
                       &got, nullptr))
    return last_error();
  Reparse head;
  std::memcpy(&head, buffer.data(), sizeof head);
  const BYTE* names;
  bool relative = false;
  if (head.tag == IO_REPARSE_TAG_SYMLINK) {
    ULONG flags;
    std::memcpy(&flags, buffer.data() + sizeof head, sizeof flags);
    relative = (flags & 1) != 0;  // SYMLINK_FLAG_RELATIVE
    names = buffer.data() + sizeof head + sizeof flags;
  } else if (head.tag == IO_REPARSE_TAG_MOUNT_POINT) {
    names = buffer.data() + sizeof head;
  } else {
    return error(ERROR_NOT_A_REPARSE_POINT);
  }
  auto name_at = [&](USHORT offset, USHORT length) {
    std::wstring name(length / sizeof(wchar_t), L'\0');
    std::memcpy(name.data(), names + offset, length);
    return name;
  };
  std::wstring name = name_at(head.substitute_offset, head.substitute_length);
  if (relative) {
    for (wchar_t& c : name)
      if (c == L'\\') c = L'/';
    *target = narrow(name);
    return {};
  }
  // "\??\C:\A"; a junction onto a volume by its GUID has no drive path.
  if (!name.starts_with(L"\\??\\") || name.size() < 6 || name[5] != L':') {
    name = name_at(head.print_offset, head.print_length);
    if (name.size() < 2 || name[1] != L':') return error(ERROR_NOT_A_REPARSE_POINT);
  }
  *target = host_path_of(name);
  return {};
}

int write_all(HANDLE h, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD want = bytes.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(bytes.size());
    DWORD n = 0;
    if (!WriteFile(h, bytes.data(), want, &n, nullptr)) return static_cast<int>(GetLastError());
    if (n == 0) return ERROR_WRITE_FAULT;
    bytes.remove_prefix(n);
  }
  return 0;
}

// The names of a path in the letter case the file system keeps them in, as
// far as they exist, so that two spellings of one folder compare equal.
std::string with_system_case(const std::string& host_path) {
  if (host_path.size() < 3 || host_path[0] != '/') return host_path;
  std::string out = host_path.substr(0, 3);
  out[1] = static_cast<char>(toupper(static_cast<unsigned char>(out[1])));
  size_t at = 3;
  bool exists = true;
  while (at < host_path.size()) {
    size_t next = host_path.find('/', at + 1);
    if (next == std::string::npos) next = host_path.size();
    std::string part = host_path.substr(at + 1, next - at - 1);
    WIN32_FIND_DATAW found;
    HANDLE h = exists && part.find_first_of("*?") == std::string::npos
                   ? FindFirstFileW(system_path(out + "/" + part).c_str(), &found)
                   : INVALID_HANDLE_VALUE;
    if (h != INVALID_HANDLE_VALUE) {
      FindClose(h);
      part = narrow(found.cFileName);
    } else {
      exists = false;
    }
    out += "/" + part;
    at = next;
  }
  return out;
}

}  // namespace win32

FileSystem& host_file_system() {
  static Win32FileSystem host;
  return host;
}

// Windows has no unnamed files: every temporary is named already.
std::unique_ptr<FileSystem> make_host_file_system(const HostFileSystemOptions&) {
  return std::make_unique<Win32FileSystem>();
}

}  // namespace kestrel
