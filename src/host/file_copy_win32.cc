// Plain reads and writes for the copy; the system's cache writes it out by
// itself, so the early writeback is the flush's alone. The read-back reads
// both files from their starts, at offsets of its own.
#include <io.h>
#include <windows.h>

#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "host/failure.h"
#include "host/file_copy.h"
#include "host/file_system_win32.h"
#include "host/names_win32.h"

namespace kestrel::command {

namespace {

// A DWORD because ReadFile counts in DWORDs; it sizes the copy's buffer and each of the compare's
// two.
constexpr DWORD kChunk = 1 << 20;

// The descriptor keeps owning the handle, so what this returns must not be closed on its own.
HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// Call it straight after the failed call, since a later Windows call may overwrite the error.
Status last_error() { return Status::from_host(static_cast<int>(GetLastError())); }

// Reads up to `size` bytes at `offset`; fewer only at the end of the file.
DWORD read_at(HANDLE h, uint64_t offset, char* buffer, DWORD size, const std::string& path) {
  DWORD total = 0;
  while (total < size) {
    // An explicit offset makes the read independent of the file pointer, which the copy has left
    // at the end. The 64-bit offset is split in two halves: 5 GiB becomes OffsetHigh 1 and Offset
    // 0x40000000.
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset + total);
    at.OffsetHigh = static_cast<DWORD>((offset + total) >> 32);
    DWORD n = 0;
    if (!ReadFile(h, buffer + total, size - total, &n, &at)) {
      // A read at an offset at or past the end fails with this error rather than giving 0 bytes;
      // here it just ends the loop with a short total.
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      fail("read back", path, last_error());
    }
    if (n == 0) break;
    total += n;
  }
  return total;
}

}  // namespace

OpenFile open_copy_source(FileSystem& files, const std::string& path) {
  HANDLE h = CreateFileW(win32::system_path(path).c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) fail("open", path, last_error());
  BY_HANDLE_FILE_INFORMATION info;
  // The type is checked first, so only a disk file is asked for its attributes. Each failure from
  // here on must close the raw handle, as no OpenFile owns it yet.
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    CloseHandle(h);
    fail("read", path, Status::from_host(ERROR_ACCESS_DENIED));
  }
  // On success the descriptor takes over the handle, and closing it closes both; on failure the
  // handle is still ours to close.
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) {
    CloseHandle(h);
    fail("open", path, Status::from_host(ERROR_TOO_MANY_OPEN_FILES));
  }
  return OpenFile(files, fd);
}

// Both files are used from their current positions, which move on with each chunk.
uint64_t copy_contents(OpenFile& in, OpenFile& out, const std::string& path) {
  auto buffer = std::make_unique_for_overwrite<char[]>(kChunk);
  for (uint64_t copied = 0;;) {
    DWORD n = 0;
    if (!ReadFile(handle_of(in.handle()), buffer.get(), kChunk, &n, nullptr)) {
      if (GetLastError() == ERROR_HANDLE_EOF || GetLastError() == ERROR_BROKEN_PIPE) return copied;
      fail("read", path, last_error());
    }
    if (n == 0) return copied;
    if (int err = win32::write_all(handle_of(out.handle()), std::string_view(buffer.get(), n)))
      fail("write", path, Status::from_host(err));
    copied += n;
  }
}

void start_writeback(OpenFile&) {}

// Compares the sizes first, then a chunk at a time up to the size found at the start. Two empty
// files skip the loop and are the same.
bool same_contents(OpenFile& source, OpenFile& copy, const std::string& path) {
  LARGE_INTEGER a, b;
  if (!GetFileSizeEx(handle_of(source.handle()), &a) || !GetFileSizeEx(handle_of(copy.handle()), &b))
    fail("read back", path, last_error());
  if (a.QuadPart != b.QuadPart) return false;
  auto x = std::make_unique_for_overwrite<char[]>(kChunk);
  auto y = std::make_unique_for_overwrite<char[]>(kChunk);
  uint64_t size = static_cast<uint64_t>(a.QuadPart);
  for (uint64_t offset = 0; offset < size; offset += kChunk) {
    // The minimum is taken in 64 bits before narrowing, so a size beyond 4 GiB is not cut. A file
    // of 2.5 MiB gives chunks of 1 MiB, 1 MiB and 512 KiB.
    DWORD want = static_cast<DWORD>(std::min<uint64_t>(kChunk, size - offset));
    // A source that another program shortens meanwhile reads short.
    if (read_at(handle_of(source.handle()), offset, x.get(), want, path) != want ||
        read_at(handle_of(copy.handle()), offset, y.get(), want, path) != want || std::memcmp(x.get(), y.get(), want) != 0)
      return false;
  }
  return true;
}

}  // namespace kestrel::command
