// Replacing a file so that a reader, a crash or a kill sees either the old
// content or the new, never a part: the new content goes to a temporary file
// beside the target, is flushed to disk and renamed over the target.
//
// The temporary file is unnamed (O_TMPFILE) where the file system allows,
// and is linked as ".~NAME.kestrel-tmp" only for the rename; elsewhere it is
// ".~NAME.PID.kestrel-tmp" from the start. NAME is cut short where the whole
// would be too long for a file name. The DOS side never sees these names
// (directory listings skip them). A named one is made only where the name
// is free (never through a link, a pipe or another's file), and one left by
// a killed process is removed by the next run that replaces a file in its
// folder, whichever kind that run makes.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/file_system.h"
#include "host/open_file.h"

namespace kestrel {

bool is_temporary_name(std::string_view name);

// The folders a run has swept of the temporaries that dead runs left there.
// The run keeps it (its drive table holds it, shared with the bundled
// interpreter's): a run replaces a file in the same folder for every tray,
// and reading a large folder every time would make a long run slow in the
// square of its trays.
//
// It also keeps, for each folder, what the first new file the run made
// there got (NewFile), so that a replacement may make its file with the
// permission bits it keeps. Each new file is still asked what it got, and
// given only the owner and bits it lacks: what the folder gives may change
// during a run.
class SweptFolders {
 public:
  bool has(const std::string& folder) const { return swept_.count(folder) != 0; }
  // True the first time `folder` is named, when it is to be swept.
  bool first_time(const std::string& folder) { return swept_.insert(folder).second; }

  struct NewFile {
    uint32_t owner = 0;
    uint32_t group = 0;
    // The bits the process's umask leaves of rw-rw-rw- (new_file_permissions),
    // and whether an unnamed file made there with rw-rw-rw- got exactly those:
    // no default ACL of the folder and no file system of its own mind changed
    // them, so a file made with bits among them gets those bits.
    uint32_t umask_leaves = 0;
    bool umask_only = false;
  };
  // What a new file got in `folder`; null before one was noted there.
  const NewFile* new_file(const std::string& folder) const {
    auto found = new_files_.find(folder);
    return found == new_files_.end() ? nullptr : &found->second;
  }
  void note_new_file(const std::string& folder, const NewFile& made) { new_files_.emplace(folder, made); }

 private:
  std::set<std::string> swept_;
  std::map<std::string, NewFile> new_files_;
};

// Removes, of the temporaries `temporaries` just read in `folder`, those left
// by processes that no longer run, once per `swept` and folder (every time
// without one): a reading of the folder made for another purpose spares the
// replacement its own.
void sweep_temporaries(FileSystem& files, const std::string& folder, const std::vector<std::string>& temporaries,
                       SweptFolders* swept);

// What a replacement does with a symbolic link at the name it replaces.
enum class Links {
  // Replaces the file the link leads to; the link stays. A link is followed
  // only as the link rule allows (trust.h).
  kFollow,
  // Replaces the link itself; the file it led to is not touched.
  kReplace,
};

// What replaceable found of the file a replacement takes the place of, so
// that the replacement made right after it need not look again.
struct ReplacementTarget {
  std::string path;  // where the links lead, or the link itself (Links::kReplace)
  bool exists = false;  // a file whose permission bits and owner are kept
  FileStatus status;    // where it exists
  bool folder_unchecked = false;  // see replaceable
};

// A folder's modification time just before and just after a change the run
// made there itself; -1 for none.
struct FolderTimes {
  int64_t before = -1;
  int64_t after = -1;
};

class AtomicReplacement {
 public:
  // Prepares to replace `host_path`. A symbolic link has its target replaced;
  // an existing file's permission bits are kept, and its owner and group
  // where this process may set them; anything but a regular file is refused.
  // The folder is swept of dead runs' temporaries first, once per `swept`
  // (every time without one). Failures throw.
  explicit AtomicReplacement(const std::string& host_path, FileSystem& files = host_file_system(),
                             Links links = Links::kFollow, SweptFolders* swept = nullptr);
  // Prepares to replace the file replaceable has just found, as above,
  // without looking at it again.
  AtomicReplacement(const ReplacementTarget& found, FileSystem& files, SweptFolders* swept);
  ~AtomicReplacement();  // without commit: the temporary file is removed
  AtomicReplacement(const AtomicReplacement&) = delete;
  AtomicReplacement& operator=(const AtomicReplacement&) = delete;

  // The temporary file, open for reading and writing.
  OpenFile& file() { return file_; }
  const std::string& target() const { return target_; }
  // The target's folder just before and after the named temporary file was
  // made there (none for an unnamed one, which the folder shows only at the
  // commit): the run's own change, which what was read of the folder may be
  // kept through.
  const FolderTimes& temporary_made() const { return temporary_made_; }
  void write(std::string_view bytes);
  enum class Durability {
    kOnDisk,       // flushed to the disk before it takes the target's place
    kVisibleOnly,  // a scratch file: readers see it whole, a crash may lose it
  };
  // Renames the temporary file over the target, flushing it first. The
  // folder is not flushed after the rename: a crash soon after may bring the
  // old file back, whole, which repeats one rotation and loses nothing,
  // while flushing every folder doubled the flushes of a run.
  void commit(Durability durability = Durability::kOnDisk);

 private:
  void start(bool existing, const FileStatus& st, SweptFolders* swept);
  const SweptFolders::NewFile* learn_new_file(const std::string& folder, bool sample, SweptFolders* swept,
                                              FileStatus* mine);
  void link_unnamed();
  void create_named_temporary();

  FileSystem& files_;
  std::string target_;
  std::string temp_;
  OpenFile file_;
  bool unnamed_ = false;  // made with O_TMPFILE: it has no name until the commit
  FolderTimes temporary_made_;
};

// Whether `host_path` could be replaced by AtomicReplacement, tested without
// creating anything: the folder must be writable, and an existing target must
// be writable as opening it for writing would require, and not read-only
// (FileStatus::read_only), which binds root too. `found`, when given, gets
// what it found of the file, for the AtomicReplacement that follows; the
// folder is then left unchecked, as making the temporary file and renaming
// it ask the same of it: where the replacement fails, folder_check tells
// whether for that reason. `own`, when given, is the status of the name
// itself as the caller looked at it just now: it stands for the look
// replaceable would make.
Status replaceable(const std::string& host_path, FileSystem& files = host_file_system(), Links links = Links::kFollow,
                   ReplacementTarget* found = nullptr, const FileStatus* own = nullptr);

// The check of the folder replaceable left to the replacement of what it
// found: the failure replaceable would have given, or none.
Status folder_check(const ReplacementTarget& found, FileSystem& files);

// The whole replacement at once.
void replace_file(const std::string& host_path, std::string_view content, FileSystem& files = host_file_system(),
                  SweptFolders* swept = nullptr);

}  // namespace kestrel
