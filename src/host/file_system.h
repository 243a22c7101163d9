// The host's file system and clock, as the drive table, the channels and the
// atomic replacement use them: the one seam between them and the operating
// system. host_file_system() is the real one (file_system_posix.cc on POSIX
// hosts); a test can put another in its place, such as the fake in
// tests/support/fake_file_system.h, which refuses any operation it is told to.
//
// Paths are host paths. Every operation returns a Status, mapped from the
// host's error once, in the implementation; callers word the failure.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "host/clock.h"
#include "host/environment.h"
#include "host/failure.h"

namespace kestrel {

enum class FileType { kFile, kFolder, kOther };

// Which file a name leads to: two names lead to the same file when their ids
// are equal.
struct FileId {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileId&) const = default;
};

struct FileStatus {
  FileType type = FileType::kOther;
  FileId id;
  int64_t modified_ns = 0;   // the last change of the content (of a folder: of its names)
  int64_t changed_ns = 0;    // the last change of the content or of the file's own record (its names, owner,
                             // permissions); 0 where the host does not tell
  uint64_t links = 1;        // the names the file has (hard links)
  uint64_t size = 0;         // in bytes; of a folder, what its entries take on the disk; of a symbolic link
                             // (link_status), its target's name
  uint32_t permissions = 0;  // the nine rwx bits and the three above them
  uint32_t owner = 0;        // the owning user's and group's numbers
  uint32_t group = 0;
  bool link = false;         // a symbolic link (only link_status tells)
  // A file no user may write, root included, as one with the PC's
  // read-only attribute (on POSIX: a file without any write bit).
  bool read_only = false;
};

// File times advance in clock ticks of a few milliseconds, so a file read
// within a tick of its last change may change again without a new time: what
// was read of it holds while its times are unchanged only if they were this
// much older than the reading.
inline constexpr int64_t kTimestampTickNs = 50'000'000;

// A name in a folder, as reading the folder gives it.
struct FolderEntry {
  std::string_view name;
  // A symbolic link, or a name whose type the file system does not give
  // with it: only a status tells which file it leads to.
  bool maybe_link = true;
};

enum class OpenMode {
  kRead,   // an existing file, read only; a FIFO does not stall the open
  kWrite,  // created, or emptied if it exists
  kProbe,  // opened for writing, content kept; a missing file is not created (kNotFound)
};
// Opening a read-only file for writing or probing fails, kDenied, and leaves
// it as it was.

// How a command's standard input or output is opened: any kind of file, and
// a FIFO waits for its other end, as the host's own shells open them.
enum class StreamMode {
  kInput,
  kOutput,  // created, or emptied if it exists
  kAppend,  // created, or written at its end if it exists
};
// Opening a read-only file for output or appending fails, kDenied, and
// leaves it as it was.

// The file system is the run's clock as well (clock.h): a fake of one fakes
// the other.
class FileSystem : public Clock {
 public:

  // -- Names
  // The status of the file `path` leads to, following symbolic links.
  virtual Status status(const std::string& path, FileStatus* out) = 0;
  // The status of the name `path` itself: of a symbolic link, the link's.
  virtual Status link_status(const std::string& path, FileStatus* out) = 0;
  // Whether the name `path` itself exists (a dangling link does).
  virtual bool name_exists(const std::string& path) = 0;
  // Calls `each` with every entry in the folder but "." and "..".
  virtual Status read_folder(const std::string& path, const std::function<void(const FolderEntry&)>& each) = 0;
  // The target of the symbolic link `path`; a failure for a name that is no link.
  virtual Status read_link(const std::string& path, std::string* target) = 0;
  // The user this process acts as (on POSIX, the effective user).
  virtual uint32_t user_id() = 0;
  // The path `path` leads to with every symbolic link, "." and ".." resolved.
  virtual Status real_path(const std::string& path, std::string* out) = 0;
  // Whether this process may write the file (`folder`: add and remove names
  // in the folder), by its effective user.
  virtual Status check_writable(const std::string& path, bool folder) = 0;
  // Whether this process may run the file as a program, by its effective user.
  virtual Status check_executable(const std::string& path) = 0;
  virtual Status remove(const std::string& path) = 0;
  // Replaces `to` by `from` in one step.
  virtual Status rename(const std::string& from, const std::string& to) = 0;
  // Free bytes on the file system holding `folder`; 0 when unknown.
  virtual uint64_t free_bytes(const std::string& folder) = 0;
  // A number that tells apart the volumes (file systems) that hold folders;
  // 0 when unknown.
  virtual uint64_t volume_id(const std::string& folder) = 0;
  virtual std::string working_directory() = 0;
  virtual Status change_directory(const std::string& path) = 0;

  // -- Open files, by the host's descriptor number
  virtual Status open(const std::string& path, OpenMode mode, int* fd) = 0;
  // The same, except that a symbolic link at `path` itself is not
  // followed: the open fails (on POSIX, ELOOP) and opens nothing, so that
  // one call both opens a name and tells it is no link. Here, a look at the
  // name and then the open, for a host that cannot do both at once.
  virtual Status open_no_follow(const std::string& path, OpenMode mode, int* fd);
  virtual Status open_stream(const std::string& path, StreamMode mode, int* fd) = 0;
  // The status the open of `fd` for reading found the file in, while it is
  // open, where the host keeps it; false where it does not.
  virtual bool status_at_open(int /*fd*/, FileStatus* /*out*/) { return false; }
  // The status of the file open on `fd`; a failure where the host does not tell.
  virtual Status file_status(int /*fd*/, FileStatus* /*out*/) { return Status::of(std::errc::function_not_supported); }
  // Reads up to `size` bytes; 0 in `*got` at the end of the file.
  virtual Status read(int fd, char* buffer, size_t size, size_t* got) = 0;
  // Writes every byte, across short writes.
  virtual Status write(int fd, std::string_view bytes) = 0;
  // Waits until what was written is on the disk.
  virtual Status flush(int fd) = 0;
  virtual Status close(int fd) = 0;
  // Another program keeps a lock on the open file. Never blocks.
  virtual bool held_by_another_program(int fd) = 0;

  // -- Turns between runs (see file_lock.h)
  // Opens the regular file `path` only to lock it: for writing where allowed,
  // and for reading as well where that is allowed too, without cutting or
  // creating anything; else for reading. A FIFO or a device is never opened
  // (kOther). One open for reading is one status_at_open tells of.
  virtual Status open_to_lock(const std::string& path, int* fd) = 0;
  // The same for a name the caller has just found to be a plain file (no
  // link, no FIFO, no device): that look stands for the one made before
  // the open.
  virtual Status open_plain_to_lock(const std::string& path, int* fd) { return open_to_lock(path, fd); }
  // Takes an exclusive lock on the file open on `fd`, never waiting: kHeld
  // while another open file holds one. Closing `fd` drops it.
  virtual Status try_lock(int fd) = 0;
  // The same with the host's other kind of lock, for a file system that
  // refuses the first kind (on POSIX, flock failing with ENOLCK): a record
  // lock over the whole file that belongs to the open file as the first
  // does. A host without a second kind has none to give.
  virtual Status try_record_lock(int /*fd*/) { return Status::of(std::errc::no_lock_available); }

  // -- Temporary files, for replacing a file whole
  // A new file in `folder` that has no name yet and vanishes if the process
  // dies, made with the permission bits `permissions` as a new file is (less
  // the process's umask, or as the folder's default ACL has it); kOther where
  // the host or the file system has no such files.
  virtual Status create_unnamed(const std::string& folder, uint32_t permissions, int* fd) = 0;
  // Gives the unnamed file open on `fd` the name `path`; kExists if taken.
  virtual Status name_unnamed(int fd, const std::string& path) = 0;
  // A new file at `path` for this process alone, made only where no name is
  // (kExists otherwise, a link included).
  virtual Status create_private(const std::string& path, int* fd) = 0;
  virtual Status set_permissions(int fd, uint32_t permissions) = 0;
  // Gives the file open on `fd` this owner and group; refused (kDenied) where
  // this process may not.
  virtual Status set_owner(int fd, uint32_t owner, uint32_t group) = 0;
  // The permission bits a new file gets (0666 less the process's mask).
  virtual uint32_t new_file_permissions() = 0;
  virtual int64_t process_id() = 0;
  // Whether a process with the number `pid` exists.
  virtual bool process_exists(int64_t pid) = 0;
};

// The host's own file system and clock.
FileSystem& host_file_system();

struct HostFileSystemOptions {
  // Never an unnamed temporary file, as on a file system without them: the
  // tests of the named fallback and of its sweep of dead runs' leftovers
  // set it.
  bool named_temporaries_only = false;
};
// A file system of the host's own, made with `options`.
std::unique_ptr<FileSystem> make_host_file_system(const HostFileSystemOptions& options);
// The options a run of the program takes from its environment, read once at
// its start: only the test switch KESTREL_NAMED_TEMPORARIES (set, to
// anything: named temporaries only), by which the whole-program tests run
// the named fallback, and its sweep, that way. The user has no use for it.
HostFileSystemOptions host_file_system_options(const Environment& env);

// Follows the chain of symbolic links at `path` to the path it ends at
// (`path` itself when it is no link). False after 40 links: a loop.
bool follow_links(FileSystem& files, const std::string& path, std::string* end);
// The same, with each link put to `allowed` before it is followed: a link
// it refuses ends the walk with its Status.
Status follow_links(FileSystem& files, const std::string& path, std::string* end,
                    const std::function<Status(const std::string& link)>& allowed);

// Where a host path leads: the file itself when it exists; otherwise the
// name it would be made under in its folder, symbolic links followed, so a
// file that does not exist yet is told apart too.
struct FilePlace {
  bool exists = false;
  FileId id;         // the file; when it does not exist, its folder
  std::string name;  // when it does not exist: its name there (the whole path if the folder is missing too)
  bool operator==(const FilePlace&) const = default;
};
// `found`, when given, gets the file's status where it exists.
FilePlace place_of(FileSystem& files, const std::string& path, FileStatus* found = nullptr);

// Two host paths name the same file (see FilePlace).
bool same_host_file(FileSystem& files, const std::string& a, const std::string& b);

}  // namespace kestrel
