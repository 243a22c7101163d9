// Turns at a file for runs that may overlap: an exclusive lock on a file the
// user keeps (a tray file), taken without changing a byte or a time stamp of
// it, and dropped by the kernel when its holder ends, however it ends, so a
// killed or crashed run never keeps the next one waiting.
//
// On POSIX hosts this is flock(): it belongs to the open file, so closing
// other descriptors of the same file (the run opens its tray file three
// times) keeps it, where a plain fcntl record lock would be dropped by the
// first close. Local file systems take it on a file open for reading too, so
// a tray file the user may not write is locked all the same; over NFS the
// Linux client carries it as a whole-file record lock on the server, so runs
// on different hosts take turns too, which there needs the file open for
// writing (opened so without cutting or creating anything).
//
// A file system that refuses flock (ENOLCK: no lock manager, or one that
// offers record locks only) gets a record lock over the whole file instead,
// one that belongs to the open file as flock does.
#pragma once

#include <optional>
#include <string>

#include "host/file_system.h"
#include "host/open_file.h"

namespace kestrel {

class FileLock {
 public:
  explicit FileLock(FileSystem& files) : files_(files) {}
  ~FileLock() { release(); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  enum class Attempt {
    kTaken,        // this process holds the lock now
    kHeld,         // another holder has it; try again later
    kUnavailable,  // the file cannot be opened to lock it (missing, not a
                   // regular file): opening it for its use fails on its own
    kNoLock,       // the file is there, but its file system gives no lock of
                   // either kind: go on without one
  };
  // Tries once to take the lock on `host_path`, never waiting. Tried again
  // while another holder has it, the same open file is used.
  // `plain`: the caller has just found `host_path` to be a plain file.
  Attempt try_take(const std::string& host_path, bool plain = false);
  void release();
  bool taken() const { return taken_; }

  // The open file the lock was taken on at the first attempt, for one first
  // reading of the file in place of an open of its own: nothing has been
  // read of it, and it was opened for reading as well. `status` is the
  // file's as the open found it, `opened_at` the clock's just before it.
  // Given once; none after a wait for the lock, or where it cannot be read.
  struct Unread {
    OpenFile* file;
    std::string path;
    FileStatus status;
    int64_t opened_at;
  };
  std::optional<Unread> take_unread();
  // Why the last attempt that ended kNoLock had none, in the host's words.
  const std::string& no_lock_reason() const { return no_lock_reason_; }

 private:
  FileSystem& files_;
  OpenFile file_;
  std::string path_;
  bool taken_ = false;
  std::optional<FileStatus> unread_;  // the status of file_, while it may be read as Unread
  int64_t opened_at_ = 0;
  std::string no_lock_reason_;
};

}  // namespace kestrel
