// The drive table: DOS paths (drive letters, backslashes, a current directory
// per drive) over the host file system. The setting KESTREL_DRIVES maps
// letters to host folders ("C=/srv/pc;D=/media/show"). Without a table (unset,
// or no entry in it), C: is the folder the run starts in, unless the host has
// drive letters of its own (Windows); a table that gives no C: leaves C: at
// the host root. Names are looked up ignoring the letter
// case of a to z and the blanks that end them, as on the PC, where a
// trailing blank is never part of a name: an exact host name wins, otherwise
// the name without its trailing blanks, otherwise its first case-blind match
// in name order; a name that matches nothing is kept as written less its
// trailing blanks, so a new file takes that name. Blanks inside a name stay.
// Names are bytes and are never translated.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host/atomic_file.h"
#include "host/environment.h"
#include "host/file_system.h"
#include "host/host_path.h"
#include "pc/name_index.h"
#include "pc/path_table.h"

namespace kestrel {

class Drives {
  struct Listing;

 public:
  // `table` is a KESTREL_DRIVES value; `host_cwd` gives the current drive (the
  // drive with the longest matching folder) and its current directory.
  // Every name is looked up through `files`. With `readings_of`, what is read
  // of folders is shared with that table (the run's and the bundled
  // interpreter's), so a file one of them writes keeps what the other read.
  Drives(std::string_view table, const std::string& host_cwd, FileSystem& files = host_file_system(),
         const Drives* readings_of = nullptr);
  // From KESTREL_DRIVES in `env` and the process's working directory.
  static Drives from_environment(const Environment& env, FileSystem& files);
  // It keeps a pointer into its own tables, so it is neither copied nor moved.
  Drives(const Drives&) = delete;
  Drives& operator=(const Drives&) = delete;

  FileSystem& files() const { return *files_; }
  // The folders swept of dead runs' temporaries; shared as the readings are.
  SweptFolders& swept_folders() const { return *swept_; }

  // Makes the drive holding `host_cwd` current, with `host_cwd` its current
  // directory and every other drive at its root, as a process started there
  // finds them. What was read of folders is kept.
  void follow_host_directory(const std::string& host_cwd);

  char current_drive() const { return current_; }
  // The drive a DOS path names, or the current drive.
  char drive_of(std::string_view dos_path) const;

  // The current directory of `drive` as a DOS path ("C:\HOME\ME", "C:\" for
  // the root), in the host's letter case; nothing when the process was
  // started outside every drive and has not changed directory since.
  std::optional<std::string> current_directory(char drive) const;
  // The same without a copy: null where that gives nothing.
  const std::string* current_directory_path(char drive) const;

  // The current directory of `drive` as a host path.
  const std::string& host_directory(char drive) const { return this->drive(drive).cwd_host; }

  // Makes `dos_path` the current directory of its drive and that drive the
  // current drive; the host working directory follows, so a child process
  // starts there. A path that is not a directory is a failure.
  void change_directory(std::string_view dos_path);

  // The host path a DOS path names. Every part that exists is found as
  // find_name finds it; the parts that do not exist are kept as written, less
  // their trailing blanks (a part of blanks alone names nothing). Nothing is
  // refused here: the walk is made where the file is opened (check_path).
  std::string host_path(std::string_view dos_path);
  // The same for a DOS path that names the folder of a pattern: its last
  // part is looked up once a run, as a folder on the way to a file is.
  std::string folder_host_path(std::string_view dos_path);

  // The walk of a path below a drive's folder, made before a file is opened,
  // read, written or listed, and kept for the run with each folder's reading:
  // every part that is a symbolic link must pass the link rule, and a run as
  // root acts only in folders no other user may change (host/trust.h). The
  // drive's folder itself is the operator's choice, taken as the folder the
  // table names once it was resolved, links and all; its own folder still
  // counts for a run as root.
  //
  // check_path fails (kDenied) when `host_path` would lead where the run may
  // not go: through a refused link, or into such a folder; it names the
  // path. A missing part is no failure: nothing can be followed there.
  void check_path(const std::string& host_path);
  // The same for a file that is only ever replaced whole (renamed over,
  // never written through a link): the look the live TrayRecord kept at
  // the name, where it found no link there, stands for the walk's own. A
  // name made a link since is replaced itself, and what it leads to is not
  // touched.
  void check_replaced_path(const std::string& host_path);
  // path_status where `look`, a look at the name that found no link there
  // (plain_look), stands for the walk's own.
  Status path_status_on(const std::string& host_path, const FileStatus& look);
  // Whether check_path would pass, without a failure. `own`, when given,
  // gets the status of the name itself (a link's own) where the walk found
  // one there, and is left as it is where it found nothing.
  Status path_status(const std::string& host_path, FileStatus* own = nullptr);
  // check_path, then the open of `host_path` (open_file): the open's own
  // status, or check_path's failure. A name that is no link, in a folder
  // the run may act in, is checked and opened in one call (open_no_follow),
  // as the walk would have passed it: the rest go the long way.
  Status open_checked(const std::string& host_path, OpenMode mode, OpenFile* file);
  // open_checked's one call alone: the open's status where `host_path` is
  // in a folder the run may act in and the open tells the name is no link
  // and no folder (a missing name included), as the walk would pass it;
  // nothing, with nothing opened, where the long way is needed.
  std::optional<Status> open_plain(const std::string& host_path, OpenMode mode, OpenFile* file);
  // Whether open_plain would open `host_path` itself, by its folder.
  bool opens_plain(const std::string& host_path);

  // The host path to open `dos_path` for writing: kNullDevice when it names
  // the null device; a failure (EINVAL) when its last part holds * or ?,
  // which no file can be named and a host file should not be made.
  std::string host_path_for_writing(std::string_view dos_path);

  // The entries of a host folder, sorted by name, without "." and "..". The
  // folder is read once and read again only when it changes.
  const std::vector<std::string>& entries(const std::string& host_dir);

  // While a Snapshot lives, the free space of a folder's drive is asked
  // once, and a folder asked for many names is read once and answers every
  // later lookup in it, exact names included. For a run of lookups in one
  // folder, such as the slide check's: a tray of 20,000 slides costs one read
  // of its folder (about 20 calls) instead of a stat and a statfs per slide.
  // What others change in the folder meanwhile is seen after the Snapshot.
  //
  // A folder is read once it has been asked for more than 64 names and more
  // than one in 256 of the entries its size can hold (taking 32 bytes for
  // one; ext4 gives a folder of 20,000 ten-letter names 557,056 bytes). A
  // stat costs about what reading four entries does (1.6 and 0.4
  // microseconds here), so the names looked up one by one until then cost a
  // sixty-fourth of a read at most, and a read that proves needless costs
  // one read of the folder, no more: a tray of three slides is not worth
  // reading the folder for, which for 1,000 such trays in one folder would be
  // read once a tray, as each tray's state file changes it.
  class Snapshot {
   public:
    explicit Snapshot(Drives& drives);
    ~Snapshot();
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;

   private:
    Drives& drives_;
  };

  // While a TrayRecord lives, the host name found for the last part of a
  // path is kept, so that a tray's steps resolve its tray file, state file
  // and destination once rather than each at every step. The run's own
  // changes of a file, each command it runs and each trap's handling forget
  // what was kept (forget_resolved); what others change meanwhile is seen by
  // the next tray. The walk's checks of each name are made all the same.
  class TrayRecord {
   public:
    explicit TrayRecord(Drives& drives);
    ~TrayRecord();
    TrayRecord(const TrayRecord&) = delete;
    TrayRecord& operator=(const TrayRecord&) = delete;

   private:
    Drives& drives_;
  };
  void forget_resolved();

  // The host working directory as the file system tells it, asked once
  // while a TrayRecord lives and again after each change of directory (by
  // this table or one sharing its readings, and nothing else changes it):
  // a tray's two commands are told their folder by one call. A folder on
  // the way that another program renames meanwhile is seen by the next tray.
  const std::string& host_working_directory();

  // Where `host_path` leads (place_of), kept as the names are while a
  // TrayRecord lives. `found`, when given, gets the file's status where it
  // exists.
  FilePlace place_of(const std::string& host_path, FileStatus* found = nullptr);

  // The status of the file `host_path` leads to, and the end of its chain
  // of links (kestrel::follow_links), as the files' own calls give them;
  // while a TrayRecord lives, a name the record's lookups or walks found to
  // be no link is answered from that look: its own status is the file's,
  // and it leads to itself. The walk itself never takes its answer from
  // these looks.
  Status status(const std::string& host_path, FileStatus* out);
  bool follow_links(const std::string& host_path, std::string* end);
  // The look the live TrayRecord kept at the name `host_path`, when it found
  // a name there that is no link; null otherwise.
  const FileStatus* plain_look(const std::string& host_path) const;

  // A host folder as the table knows it, found once by a caller that asks
  // about it many times: the slide check asks some five questions of its
  // folder for each of a tray's slides, and finding the folder by its path
  // for each question was a tenth of the cost of a slide. A Folder holds as
  // long as the table and those sharing its readings do.
  class Folder {
   public:
    Folder() = default;
    explicit operator bool() const { return listing_ != nullptr; }
    const std::string& host_dir() const { return *host_dir_; }

   private:
    friend class Drives;
    const std::string* host_dir_ = nullptr;
    Listing* listing_ = nullptr;
  };
  Folder folder(const std::string& host_dir);

  // Free bytes on the file system holding `host_dir`; 0 when unknown.
  uint64_t free_bytes(const std::string& host_dir);
  uint64_t free_bytes(Folder folder);

  // Whether the entry `name` of `host_dir` may be a symbolic link: false only
  // when the live Snapshot has read the folder and found it none. An entry
  // that is no link is the file it names, so the slide check needs no status
  // of a slide to tell it is not the destination (unless the name or the
  // destination's hard links say it may be).
  bool may_be_link(const std::string& host_dir, std::string_view name);
  bool may_be_link(Folder folder, std::string_view name);

  // Says that `name` is looked up next in `host_dir`: where the live
  // Snapshot read the folder, the memory its lookup needs is asked for now.
  void expect_lookup(const std::string& host_dir, std::string_view name);
  void expect_lookup(Folder folder, std::string_view name);

  // The host name of `name` in `host_dir`: the exact name if it exists,
  // otherwise the name less its trailing blanks, otherwise the first
  // case-blind match of that, otherwise nothing.
  std::optional<std::string> find_name(const std::string& host_dir, std::string_view name);
  // The same in `folder`, as a view of `name` itself or of the names read
  // of the folder, good until the next lookup or change there: false, with
  // `found` as it was, where there is none.
  bool find_name(Folder folder, std::string_view name, std::string_view* found);

  // As find_name, from one pass over the folder that keeps only the answer,
  // which is remembered until the folder changes: for folders searched for
  // a name or two (those of PATH), which would cost more to list and index.
  // `dir` is the folder's status as the caller has just read it.
  std::optional<std::string> find_name_once(const std::string& host_dir, const FileStatus& dir,
                                            std::string_view name);

  // Runs `change`, which makes or replaces the file `host_path` (renames a
  // new file over it): what was read of its folder stays current through the
  // change, with that name in it, when nothing else changed the folder since
  // it was last looked at; so do find_name_once's answers there, but for
  // those the name may change. A run's own writes then cost no new reading
  // of the folder, while a name another program makes is still seen by the
  // next lookup. `made_before` is what the run itself changed in the folder
  // just before, for this change: a replacement's named temporary file.
  void change_file(const std::string& host_path, const std::function<void()>& change,
                   const FolderTimes& made_before = {});
  // How many changes change_file has made, through this table and those
  // sharing its readings, and the host path of the last file it made.
  uint64_t files_changed() const { return resolved_->changes; }
  const std::string& last_file_changed() const { return resolved_->last_changed; }

  // Two DOS paths name the same file when the file system says so; paths of
  // which one is missing are compared as resolved.
  bool same_file(std::string_view a, std::string_view b);

  // Removes every regular file named `name` in any letter case from the host
  // folder `host_dir`. One that is gone already is no failure.
  void remove_every_case(const std::string& host_dir, std::string_view name);

  // The KESTREL_DRIVES value that gives a child process this same table.
  std::string table_setting() const;

 private:
  struct Drive {
    std::string root_host = "/";  // host folder
    bool inside = true;           // the current directory lies within it
    // The current directory as a host path and as a DOS path, kept rather
    // than joined anew for each slide the check lists.
    std::string cwd_host;
    std::string cwd_dos;
  };
  void set_current_directory(char letter, Drive& d, std::string_view cwd);
  // When a folder was read, to tell whether what was read still holds.
  struct Reading {
    int64_t mtime_ns = -1;
    int64_t read_at_ns = 0;
    // Whether the folder, now changed at `mtime_now`, still holds what was
    // read at `now`; if not, it is marked as read anew.
    bool still_current(int64_t mtime_now, int64_t now);
    // The same, without marking anything.
    bool holds_at(int64_t mtime_now) const;
  };
  // The names of a folder, listed in order only once a caller asks for
  // them so: looking names up needs neither the list nor the order, and
  // sorting 20,000 names costs more than all the lookups of a slide check.
  struct Listing : Reading {
    NameIndex index;
    std::vector<std::string> sorted;  // the names in order, once asked for
    bool listed = false;              // `sorted` holds them
    std::unordered_set<std::string> maybe_links;  // the names that may be symbolic links
    int snapshot = 0;  // the Snapshot in which it was last known current
    int free_bytes_snapshot = 0;  // the Snapshot in which free_bytes was asked
    uint64_t free_bytes = 0;
    int lookups_snapshot = 0;  // the Snapshot whose lookups are counted
    uint64_t lookups = 0;
    uint64_t lookups_before_reading = 0;
    // Adds a name the run itself has made.
    void add(const std::string& name);
    // The walk's verdict on the folder, once it was made, and the folder's
    // size as it found it.
    bool walked = false;
    Status walk;
    Status passage;
    uint64_t walked_size = 0;
  };

  std::string real_folder(const std::string& folder) const;
  bool walk_starts_at(const std::string& host_dir) const;
  bool exists_now(const std::string& host_dir, std::string_view name);
  Status walk(const std::string& host_dir, int depth, Status* pass = nullptr);
  // The folder of `host_path`, in a buffer kept for its room, for walk.
  const std::string& folder_to_walk(const std::string& host_path);
  std::string walked_folder_;
  // `look`, when given, is a look at the name that stands for the walk's own.
  Status name_status(const std::string& host_path, int depth, FileStatus* seen = nullptr,
                     const FileStatus* look = nullptr);
  Status follow(const std::string& host_path, const FileStatus& link, int depth, std::string* leads_to);
  bool below_drive_folder(std::string_view host_path, char letter) const;
  Drive& drive(char letter);
  const Drive& drive(char letter) const;
  // The host path of `dos_path` into `host`, and its drive.
  // `folder_at_end`: the last part names a folder too, looked up as those on
  // the way are.
  void resolve(std::string_view dos_path, char* drive_letter, std::string& host, bool folder_at_end = false);
  // The host path the live TrayRecord kept for a path written from its
  // drive's root ("C:\TRAYS\T.TRY"), or null; keep_whole_path keeps the
  // one resolved for it next, under `dos_path` (which must still be there).
  const std::string* kept_whole_path(std::string_view dos_path);
  void keep_whole_path(const std::string& host);
  // Adds to the host folder `host` the name of its entry `part` as find_name
  // finds it, or `meant` (`part` less its trailing blanks) where it finds
  // none; answered from what the live TrayRecord kept where it can.
  void add_last_name(std::string& host, std::string_view part, std::string_view meant);
  // What is known of a folder; the one asked for last is found again
  // without hashing its path, as the slide check asks for one folder
  // 20,000 times.
  Listing& listing_of(const std::string& host_dir);
  Listing& listing_entry(const std::string& host_dir);
  // The folder's names as they are now (or as the Snapshot saw them).
  Listing& reading(const std::string& host_dir);
  // The same of `listing`, which is that of `host_dir`.
  Listing& reading(Listing& listing, const std::string& host_dir);
  // Whether the live Snapshot answers this lookup from a reading of the
  // folder; it counts the lookup.
  bool worth_reading(Listing& listing, const std::string& host_dir);
  // find_name's answer, as a view of `name`, of what was read of the
  // folder or of what the lookup kept, valid until the next lookup.
  // `listing`, when given, is that of `host_dir`.
  bool look_up_name(const std::string& host_dir, Listing* listing, std::string_view name, std::string_view* found);
  uint64_t free_bytes(Listing& listing, const std::string& host_dir);
  bool may_be_link(const Listing& listing, std::string_view name) const;
  void expect_lookup(const Listing& listing, std::string_view name) const;
  bool find_in_reading(Listing& listing, const std::string& host_dir, std::string_view name, std::string_view* found);
  // Calls `visit` with every name in `host_dir` but temporaries.
  template <typename Visit>
  void each_entry(const std::string& host_dir, Visit visit);

  FileSystem* files_;
  std::map<char, Drive> drives_;
  char current_ = 'C';
  // The current drive's entry, found without the map: the slide check asks
  // for the current drive's folder twice a slide.
  Drive* current_drive_ = nullptr;
  std::shared_ptr<std::unordered_map<std::string, Listing>> listings_;
  // The host name of each folder found on the way to a file, by the host
  // path of its parent and its name as written.
  std::shared_ptr<std::unordered_map<std::string, std::string>> folder_names_;
  // What the live TrayRecord keeps, by the host path of the folder and the
  // name as written; shared with the tables made from this one.
  struct Resolved {
    int live = 0;
    PathTable<std::optional<std::string>> names;
    PathTable<FilePlace> places;
    PathTable<FileStatus> statuses;  // of kept places that exist
    // The link statuses of the names looked at, by host path, for those
    // that exist.
    PathTable<FileStatus> looks;
    // How many times forget_resolved forgot what was kept.
    uint64_t forgets = 0;
    // What change_file made; kept through forget_resolved.
    uint64_t changes = 0;
    std::string last_changed;
    // host_working_directory's answer; kept through forget_resolved, as no
    // command changes it.
    std::optional<std::string> working_directory;
  };
  void note_changed(const std::string& host_path);
  // Keeps a look at the name `host_path` while a TrayRecord lives; a look
  // that finds nothing there forgets the one kept.
  void keep_look(const std::string& host_path, const FileStatus& own);
  void forget_look(const std::string& host_path);
  std::shared_ptr<Resolved> resolved_;
  // Whole paths resolved while every name in them was kept (or found once a
  // run, for a folder on the way), by the DOS path as written: they resolve
  // as they did until the record forgets, so a tray's own paths, asked for a
  // score of times a tray, are resolved once between two of its changes.
  // Only a tray's few are kept.
  struct WholePath {
    std::string dos;
    std::string host;
  };
  std::vector<WholePath> whole_paths_;  // those before whole_paths_used_ hold; the rest keep their room
  size_t whole_paths_used_ = 0;
  uint64_t whole_paths_forgets_ = 0;  // resolved_->forgets when they were kept
  std::string_view whole_key_;        // the DOS path kept_whole_path was last asked for, when it may be kept
  // The last name find_name found, and its link status.
  std::string recent_path_;
  FileStatus recent_;
  bool recent_found_ = false;
  std::shared_ptr<SweptFolders> swept_;
  std::string last_folder_;
  Listing* last_listing_ = nullptr;
  int snapshot_ = 0;  // the live Snapshot's number, 0 when none lives
  int snapshots_made_ = 0;
  struct Answer : Reading {
    std::optional<std::string> name;
  };
  // find_name_once's answers, by folder and name sought; shared as the
  // readings are, so that the run's own changes keep the interpreter's.
  using Answers = std::unordered_map<std::string, std::unordered_map<std::string, Answer>>;
  std::shared_ptr<Answers> answers_;
  std::string sought_;  // the name find_name_once seeks, kept for its room
};

// What is wrong with a KESTREL_DRIVES value, as the text that follows
// "KESTREL_DRIVES" in a message ("entry 'D=/srv/show': no such folder"), or
// "" when it can be used. Each entry must read X=/absolute/folder, with a
// letter no other entry gives and a folder that exists; empty entries (a
// trailing ";") are passed over.
std::string drive_table_problem(std::string_view table, FileSystem& files = host_file_system());

// What a name means on the PC. A blank at the end of a name is never part
// of it.
std::string_view without_trailing_blanks(std::string_view name);
// The last part of a DOS path: what follows its last "\" or "/", or else
// its drive colon ("C:\A\*.GIF" gives "*.GIF", "C:X.GIF" gives "X.GIF").
std::string_view dos_name_part(std::string_view dos_path);
// The last part of `dos_path` is the null device: NUL in any letter case,
// with or without an extension or a colon, after any drive and folder. What
// is written to it is thrown away.
bool names_null_device(std::string_view dos_path);
// Splits a DOS path at "\" and "/", dropping empty parts, as views into
// `path`: a part of megabytes is not copied. (A host path splits with
// split_host_path, host_path.h.)
std::vector<std::string_view> split_dos_path(std::string_view path);

}  // namespace kestrel
