// An open file of the host: read, written, flushed and closed through the
// file system that opened it, and closed when it goes. The code above the
// host holds open files only as OpenFile objects; the host's own number for
// one (handle()) is for the files of src/host/ alone.
#pragma once

#include <string_view>
#include <utility>

#include "host/file_system.h"

namespace kestrel {

class OpenFile {
 public:
  OpenFile() = default;
  // Takes over `handle`, opened by `files`.
  OpenFile(FileSystem& files, int handle) : files_(&files), handle_(handle) {}
  ~OpenFile() { close(); }
  OpenFile(OpenFile&& other) noexcept
      : files_(other.files_), handle_(std::exchange(other.handle_, -1)) {}
  OpenFile& operator=(OpenFile&& other) noexcept {
    if (this != &other) {
      close();
      files_ = other.files_;
      handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  bool is_open() const { return handle_ >= 0; }
  // Reads up to `size` bytes; 0 in `*got` at the end of the file.
  Status read(char* buffer, size_t size, size_t* got) { return files_->read(handle_, buffer, size, got); }
  // Writes every byte, across short writes.
  Status write(std::string_view bytes) { return files_->write(handle_, bytes); }
  // Waits until what was written is on the disk.
  Status flush() { return files_->flush(handle_); }
  // Another program keeps a lock on the file. Never blocks.
  bool held_by_another_program() { return files_->held_by_another_program(handle_); }
  // Closes it; closing a file that is not open does nothing.
  Status close() {
    if (handle_ < 0) return {};
    return files_->close(std::exchange(handle_, -1));
  }

  // The host's number for the file: for the host's own files.
  int handle() const { return handle_; }
  FileSystem& files() const { return *files_; }

 private:
  FileSystem* files_ = nullptr;
  int handle_ = -1;
};

// Opens `path` through `files` into `*file` (see FileSystem::open and
// open_stream).
Status open_file(FileSystem& files, const std::string& path, OpenMode mode, OpenFile* file);
Status open_stream(FileSystem& files, const std::string& path, StreamMode mode, OpenFile* file);

}  // namespace kestrel
