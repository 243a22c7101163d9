#include "host/atomic_file.h"

#include <cstdlib>
#include <set>

#include "host/host_path.h"
#include "host/failure.h"
#include "host/trust.h"

namespace kestrel {

namespace {

constexpr std::string_view kSuffix = ".kestrel-tmp";

// The longest file name the file systems in use allow.
constexpr size_t kMaxName = 255;

// The temporary for the file `name` in `folder`: ".~NAME." and `tail`. A
// long name is cut, so that the process number and the suffix still fit in
// a file name. Made in one string: a run makes two a tray.
std::string temporary_path(const std::string& folder, std::string_view name, std::string_view tail) {
  constexpr size_t kRoom = kMaxName - 2 - 1 - 10 - kSuffix.size();
  name = name.substr(0, kRoom);
  std::string path;
  path.reserve(folder.size() + 1 + 2 + name.size() + 1 + tail.size());
  path += folder;
  add_to_path(path, ".~");
  path += name;
  path += '.';
  path += tail;
  return path;
}

// A symbolic link is followed to the file it names, so the link stays, when
// the link rule allows (trust.h).
Status may_follow(FileSystem& files, const std::string& link) {
  FileStatus own, folder;
  if (!files.link_status(link, &own).ok() || own.owner == files.user_id()) return {};
  if (files.status(folder_of(link), &folder).ok() && may_follow_link(own, folder, files.user_id())) return {};
  return Status::of(std::errc::permission_denied);
}

// Follows the links at `path` as far as the rule allows: `*end` is the file
// they lead to.
Status resolve_links(FileSystem& files, const std::string& path, std::string* end) {
  return follow_links(files, path, end, [&](const std::string& link) { return may_follow(files, link); });
}

std::string resolve_links(FileSystem& files, const std::string& path) {
  std::string end;
  if (Status status = resolve_links(files, path, &end); !status.ok()) fail("follow the link", path, status);
  return end;
}

bool is_link(FileSystem& files, const std::string& path) {
  std::string target;
  return files.read_link(path, &target).ok();
}

// Whether the temporary `entry` was left by a process that no longer runs.
bool left_by_dead_process(FileSystem& files, std::string_view entry) {
  size_t dot = entry.find_last_of('.', entry.size() - kSuffix.size() - 1);
  if (dot == std::string_view::npos) return false;
  std::string_view prefix = entry.substr(0, dot + 1);
  std::string_view pid_text = entry.substr(prefix.size(), entry.size() - prefix.size() - kSuffix.size());
  long pid = strtol(std::string(pid_text).c_str(), nullptr, 10);
  return pid > 0 && !files.process_exists(pid);
}

void remove_stale_temporaries(FileSystem& files, const std::string& folder, SweptFolders* swept) {
  if (swept && swept->has(folder)) return;
  std::vector<std::string> temporaries;
  files.read_folder(folder, [&](const FolderEntry& found) {
    if (is_temporary_name(found.name)) temporaries.emplace_back(found.name);
  });
  sweep_temporaries(files, folder, temporaries, swept);
}

}  // namespace

void sweep_temporaries(FileSystem& files, const std::string& folder, const std::vector<std::string>& temporaries,
                       SweptFolders* swept) {
  if (swept && !swept->first_time(folder)) return;
  for (const auto& name : temporaries)
    if (left_by_dead_process(files, name)) files.remove(path_in(folder, name));
}

bool is_temporary_name(std::string_view name) {
  return name.size() > 2 + kSuffix.size() && name.substr(0, 2) == ".~" &&
         name.substr(name.size() - kSuffix.size()) == kSuffix;
}

AtomicReplacement::AtomicReplacement(const std::string& host_path, FileSystem& files, Links links,
                                     SweptFolders* swept)
    : files_(files), target_(links == Links::kFollow ? resolve_links(files, host_path) : host_path) {
  FileStatus st;
  // A link replaced itself is no file whose mode and owner are kept.
  bool existing = !(links == Links::kReplace && is_link(files_, target_)) && files_.status(target_, &st).ok();
  start(existing, st, swept);
}

AtomicReplacement::AtomicReplacement(const ReplacementTarget& found, FileSystem& files, SweptFolders* swept)
    : files_(files), target_(found.path) {
  start(found.exists, found.status, swept);
}

// What the temporary just made, the first of the run in `folder`, got: its
// owner and group (the process's user; its group, or the folder's where the
// folder or its file system gives that), and, where it is an unnamed file
// made with rw-rw-rw- (`sample`), whether its bits were those less the umask.
// `mine` gets the file's status.
const SweptFolders::NewFile* AtomicReplacement::learn_new_file(const std::string& folder, bool sample,
                                                                SweptFolders* swept, FileStatus* mine_out) {
  FileStatus& mine = *mine_out;
  if (!files_.file_status(file_.handle(), &mine).ok()) return nullptr;
  SweptFolders::NewFile made{mine.owner, mine.group};
  if (sample) {
    made.umask_leaves = files_.new_file_permissions();
    made.umask_only = mine.permissions == made.umask_leaves;
  }
  swept->note_new_file(folder, made);
  return swept->new_file(folder);
}

void AtomicReplacement::start(bool existing, const FileStatus& st, SweptFolders* swept) {
  std::string folder = folder_of(target_);
  std::string_view name = std::string_view(target_).substr(target_.rfind('/') + 1);
  // A device, a pipe or a folder would be swapped for a plain file.
  if (existing && st.type != FileType::kFile)
    fail("replace", target_,
         st.type == FileType::kFolder ? std::errc::is_a_directory : std::errc::permission_denied);
  // What killed runs left in the folder goes, whichever kind of temporary
  // this run makes: a run may have had no unnamed files where this one has.
  remove_stale_temporaries(files_, folder, swept);
  // The file keeps its permission bits; a new file gets the usual ones under
  // the process's umask. Where an unnamed file made in the folder is known
  // to get the bits it is made with less the umask, and the umask leaves
  // every bit the file keeps, it is made with them, and needs no change of
  // its bits; the first one made there tells, made with rw-rw-rw-. Unnamed
  // files are reached by no one before the commit names them, whatever
  // their bits.
  uint32_t permissions = existing ? st.permissions : files_.new_file_permissions();
  const SweptFolders::NewFile* known = swept ? swept->new_file(folder) : nullptr;
  bool made_with_them = known && known->umask_only && (permissions & ~known->umask_leaves) == 0;
  bool sample = swept && !known;
  // An unnamed file vanishes by itself if the process dies before the
  // commit, so nothing is left after a kill of this run.
  if (int fd = -1; files_.create_unnamed(folder, made_with_them ? permissions : sample ? 0666 : 0600, &fd).ok()) {
    file_ = OpenFile(files_, fd);
    unnamed_ = true;
    // ".~NAME.kestrel-tmp": one name for every replacement of the file.
    temp_ = temporary_path(folder, name, kSuffix.substr(1));
  } else {
    made_with_them = false;
    temp_ = temporary_path(folder, name, std::to_string(files_.process_id()).append(kSuffix));
    create_named_temporary();
  }
  // What a new file gets there may have changed since the first one told:
  // another program may have given the folder a default ACL, another group
  // or the set-group-ID bit meanwhile. So the file just made is asked what
  // it got, and given what it lacks.
  FileStatus made;
  bool told = false;
  if (sample) {
    known = learn_new_file(folder, unnamed_, swept, &made);
    told = known != nullptr;
  } else if (known && (existing || made_with_them)) {
    told = files_.file_status(file_.handle(), &made).ok();
  }
  // The file keeps its owner and group where this process may give them (root
  // may, a user only their own), so root replacing a user's file leaves it
  // the user's; a file made with those keeps them as made. Before the
  // permissions: a change of owner drops the set-id bits.
  if (existing && !(told && made.owner == st.owner && made.group == st.group))
    files_.set_owner(file_.handle(), st.owner, st.group);
  if (!(made_with_them && told && made.permissions == permissions))
    files_.set_permissions(file_.handle(), permissions);
}

// The name is this process's own: one that exists already was made by
// someone else (a file, a pipe, a link) and is removed, never opened, and
// the name made anew, only if it is free.
void AtomicReplacement::create_named_temporary() {
  std::string folder = folder_of(temp_);
  FileStatus st;
  if (files_.status(folder, &st).ok()) temporary_made_.before = st.modified_ns;
  int fd = -1;
  Status status = files_.create_private(temp_, &fd);
  if (status.kind == ErrorKind::kExists) {
    files_.remove(temp_);
    status = files_.create_private(temp_, &fd);
  }
  if (!status.ok()) fail("create", temp_, status);
  file_ = OpenFile(files_, fd);
  if (temporary_made_.before >= 0 && files_.status(folder, &st).ok()) temporary_made_.after = st.modified_ns;
}

AtomicReplacement::~AtomicReplacement() {
  if (file_.is_open()) {
    file_.close();
    if (!unnamed_) files_.remove(temp_);
  }
}

void AtomicReplacement::write(std::string_view bytes) {
  if (Status status = file_.write(bytes); !status.ok()) fail("write", temp_, status);
}

// Gives the unnamed file its temporary name, right before the rename. The
// name is the same for every replacement of one file: if it is taken,
// another replacement of the file is between its link and its rename, or a
// process was killed there; after a short wait the name is taken over.
void AtomicReplacement::link_unnamed() {
  for (int attempt = 0;; ++attempt) {
    Status status = files_.name_unnamed(file_.handle(), temp_);
    if (status.ok()) return;
    if (status.kind != ErrorKind::kExists || attempt > 20) fail("link", temp_, status);
    if (attempt < 10) {
      files_.sleep(std::chrono::milliseconds(10));
    } else {
      files_.remove(temp_);
    }
  }
}

void AtomicReplacement::commit(Durability durability) {
  bool durable = durability == Durability::kOnDisk;
  if (durable) {
    if (Status status = file_.flush(); !status.ok()) fail("flush", temp_, status);
  }
  if (unnamed_) link_unnamed();
  if (Status status = file_.close(); !status.ok()) {
    files_.remove(temp_);
    fail("close", temp_, status);
  }
  if (Status status = files_.rename(temp_, target_); !status.ok()) {
    files_.remove(temp_);
    fail("rename over", target_, status);
  }
}

Status replaceable(const std::string& host_path, FileSystem& files, Links links, ReplacementTarget* found,
                   const FileStatus* own_seen) {
  ReplacementTarget unused;
  bool replaced_next = found != nullptr;
  if (!found) found = &unused;
  *found = ReplacementTarget{.path = host_path, .exists = false, .status = {}, .folder_unchecked = false};
  // A name that is no link is its own file, and its own status is the
  // file's: one look, where following links and then asking for the file's
  // status take two.
  FileStatus& st = found->status;
  if (own_seen) st = *own_seen;
  bool own = own_seen || files.link_status(host_path, &st).ok();
  if (own && st.link && links == Links::kReplace) return files.check_writable(folder_of(host_path), true);
  if (own && st.link) {
    if (Status status = resolve_links(files, host_path, &found->path); !status.ok()) return status;
    own = files.status(found->path, &st).ok();
  }
  const std::string& target = found->path;
  found->exists = own;
  if (own) {
    // A device or a pipe would be swapped for a plain file, wherever it is.
    if (st.type == FileType::kFolder) return Status::of(std::errc::is_a_directory);
    if (st.type != FileType::kFile || st.read_only) return Status::of(std::errc::permission_denied);
    if (Status status = files.check_writable(target, false); !status.ok()) return status;
  }
  if (replaced_next) {
    found->folder_unchecked = true;
    return {};
  }
  return files.check_writable(folder_of(target), true);
}

Status folder_check(const ReplacementTarget& found, FileSystem& files) {
  return found.folder_unchecked ? files.check_writable(folder_of(found.path), true) : Status{};
}

void replace_file(const std::string& host_path, std::string_view content, FileSystem& files,
                  SweptFolders* swept) {
  AtomicReplacement replacement(host_path, files, Links::kFollow, swept);
  replacement.write(content);
  replacement.commit();
}

}  // namespace kestrel
