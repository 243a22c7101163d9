#include "pc/drives.h"

#include <algorithm>

#include "host/atomic_file.h"
#include "host/failure.h"
#include "host/trust.h"
#include "pc/letter_case.h"
#include "pc/wildcard.h"

namespace kestrel {

std::vector<std::string_view> split_dos_path(std::string_view path) {
  std::vector<std::string_view> parts;
  parts.reserve(4);  // room for the usual path at once: a run splits some twenty a tray
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    bool sep = i == path.size() || path[i] == '/' || path[i] == '\\';
    if (!sep) continue;
    if (i > start) parts.emplace_back(path.substr(start, i - start));
    start = i + 1;
  }
  return parts;
}

std::string_view without_trailing_blanks(std::string_view name) {
  size_t end = name.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view{} : name.substr(0, end + 1);
}

std::string_view dos_name_part(std::string_view dos_path) {
  // A plain loop: find_last_of makes a call for each byte, and the slide
  // check splits a pattern for each slide.
  size_t end = dos_path.size();
  while (end > 0 && dos_path[end - 1] != '\\' && dos_path[end - 1] != '/') --end;
  if (end == 0 && dos_path.size() >= 2 && dos_path[1] == ':') end = 2;
  return dos_path.substr(end);
}

bool names_null_device(std::string_view dos_path) {
  std::string_view name = dos_name_part(dos_path);
  // Most names are told apart by their first letter: a run asks this of
  // its destination and its COPY line several times a tray.
  if (name.size() < 3 || (name[0] != 'N' && name[0] != 'n')) return false;
  name = without_trailing_blanks(name);
  if (!name.empty() && name.back() == ':') name.remove_suffix(1);
  return equal_ignoring_case(name.substr(0, name.find('.')), "NUL");
}


namespace {

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool names_drive(std::string_view path) { return path.size() >= 2 && path[1] == ':' && is_letter(path[0]); }

// The entries of a drive table, "C=/srv/c;D=/srv/d", less empty ones.
std::vector<std::string_view> table_entries(std::string_view table) {
  std::vector<std::string_view> entries;
  size_t start = 0;
  while (start <= table.size()) {
    size_t end = std::min(table.find(';', start), table.size());
    if (end > start) entries.push_back(table.substr(start, end - start));
    start = end + 1;
  }
  return entries;
}

}  // namespace

std::string drive_table_problem(std::string_view table, FileSystem& files) {
  std::string given;  // the letters so far, upper case
  for (std::string_view entry : table_entries(table)) {
    std::string quoted = "entry '" + std::string(entry) + "'";
    std::string folder;
    if (entry.size() < 3 || !is_letter(entry[0]) || entry[1] != '=' || !host_folder_of_setting(entry.substr(2), &folder))
      return quoted + " is not X=" + std::string(host_folder_example());
    char letter = upper_case(entry[0]);
    if (given.find(letter) != std::string::npos) return quoted + ": drive " + letter + ": is given twice";
    given += letter;
    FileStatus st;
    Status status = files.status(folder, &st);
    if (!status.ok()) return quoted + ": " + status.text();
    if (st.type != FileType::kFolder) return quoted + ": not a folder";
    if (!may_act_in(st, files.user_id()).ok())
      return quoted + ": another user may change this folder; run kestrel as that user (as root: --user=NAME)";
  }
  return "";
}

// "C=/srv/./slides/", a folder reached through a link: the folder it names,
// as the host working directory names it.
std::string Drives::real_folder(const std::string& folder) const {
  std::string real;
  return files_->real_path(folder, &real).ok() ? real : folder;
}

Drives::Drives(std::string_view table, const std::string& host_cwd, FileSystem& files, const Drives* readings_of)
    : files_(&files),
      listings_(readings_of ? readings_of->listings_ : std::make_shared<std::unordered_map<std::string, Listing>>()),
      folder_names_(readings_of ? readings_of->folder_names_
                                : std::make_shared<std::unordered_map<std::string, std::string>>()),
      resolved_(readings_of ? readings_of->resolved_ : std::make_shared<Resolved>()),
      swept_(readings_of ? readings_of->swept_ : std::make_shared<SweptFolders>()),
      answers_(readings_of ? readings_of->answers_ : std::make_shared<Answers>()) {
  drives_['C'] = Drive{};
  // The host's own drives first, so the table given may map their letters
  // elsewhere.
  std::string own = default_drive_table();
  bool own_c = false;  // the host has a drive C: of its own
  for (std::string_view given : {std::string_view(own), table}) {
    for (std::string_view entry : table_entries(given)) {
      std::string folder;
      if (entry.size() >= 2 && is_letter(entry[0]) && entry[1] == '=') {
        Drive d;
        d.root_host = normal_host_path(
            real_folder(host_folder_of_setting(entry.substr(2), &folder) ? folder : std::string(entry.substr(2))));
        drives_[upper_case(entry[0])] = d;
        own_c = own_c || (given.data() == own.data() && upper_case(entry[0]) == 'C');
      }
    }
  }
  // Without a table, C: is the folder the run starts in, unless the host has
  // a C: of its own: a drive C: at the host's root would send C:\TRAYS to
  // /TRAYS, which serves nobody.
  if (table_entries(table).empty() && !own_c) {
    std::string folder;
    drives_['C'].root_host = normal_host_path(real_folder(host_folder_of_setting(host_cwd, &folder) ? folder : host_cwd));
  }
  follow_host_directory(host_cwd);
}

// The interpreter follows the host directory before each command, so the
// table is set in the room its paths already have.
void Drives::follow_host_directory(const std::string& host_cwd) {
  std::string cwd = normal_host_path(host_cwd);
  size_t best = 0;
  bool found = false;
  current_ = 'C';
  for (auto& [letter, d] : drives_) {
    set_current_directory(letter, d, d.root_host);
    // Of two drive folders that hold it, the longer path has more parts.
    if (path_is_within(cwd, d.root_host) && (!found || d.root_host.size() > best)) {
      best = d.root_host.size();
      current_ = letter;
      found = true;
    }
  }
  current_drive_ = &drives_[current_];
  set_current_directory(current_, *current_drive_, cwd);
}

// `cwd` is a host path in normal form (normal_host_path).
void Drives::set_current_directory(char letter, Drive& d, std::string_view cwd) {
  d.inside = path_is_within(cwd, d.root_host);
  d.cwd_host.assign(cwd);
  d.cwd_dos.assign({letter, ':', '\\'});
  if (!d.inside || cwd.size() == d.root_host.size()) return;
  // What follows the drive's folder, with its "/" as "\".
  for (char c : cwd.substr(d.root_host == "/" ? 1 : d.root_host.size() + 1)) d.cwd_dos += c == '/' ? '\\' : c;
}

Drives Drives::from_environment(const Environment& env, FileSystem& files) {
  return Drives(env.value("KESTREL_DRIVES"), files.working_directory(), files);
}

Drives::Drive& Drives::drive(char letter) {
  if (letter == current_) return *current_drive_;
  auto it = drives_.find(upper_case(letter));
  if (it == drives_.end()) fail(std::string("No such drive ") + letter + ":");
  return it->second;
}

const Drives::Drive& Drives::drive(char letter) const { return const_cast<Drives*>(this)->drive(letter); }

char Drives::drive_of(std::string_view dos_path) const {
  return names_drive(dos_path) ? upper_case(dos_path[0]) : current_;
}

std::optional<std::string> Drives::current_directory(char letter) const {
  if (const std::string* path = current_directory_path(letter)) return *path;
  return std::nullopt;
}

const std::string* Drives::current_directory_path(char letter) const {
  const Drive& d = drive(letter);
  return d.inside ? &d.cwd_dos : nullptr;
}

namespace {

// The part of a DOS path that starts at or after `*at`, past any "\" and
// "/", moving `*at` to its end; empty at the end of the path. The parts are
// those split_dos_path gives, taken one at a time without a list of them.
std::string_view next_dos_part(std::string_view path, size_t* at) {
  const char* p = path.data() + *at;
  const char* end = path.data() + path.size();
  while (p != end && (*p == '\\' || *p == '/')) ++p;
  const char* start = p;
  while (p != end && *p != '\\' && *p != '/') ++p;
  *at = static_cast<size_t>(p - path.data());
  return {start, static_cast<size_t>(p - start)};
}

}  // namespace

// The host path is built in `host` itself, one part after the other: a run
// resolves some twenty paths a tray, and a list of parts copied from the
// drive's and joined anew at each name cost a dozen allocations a path.
void Drives::resolve(std::string_view dos_path, char* drive_letter, std::string& host, bool folder_at_end) {
  char letter = drive_of(dos_path);
  const std::string* kept = folder_at_end ? nullptr : kept_whole_path(dos_path);
  if (kept) {
    host.assign(*kept);
    recent_path_.clear();  // as a name kept is answered
    if (drive_letter) *drive_letter = letter;
    return;
  }
  // Whether every name was answered as it will be until the record forgets.
  bool keepable = !folder_at_end && !whole_key_.empty();
  if (names_drive(dos_path)) dos_path.remove_prefix(2);
  const Drive& d = drive(letter);
  bool absolute = !dos_path.empty() && (dos_path[0] == '\\' || dos_path[0] == '/');
  const std::string& start = absolute ? d.root_host : d.cwd_host;
  // A name found takes no more room than written: room for the whole path
  // at once.
  host.reserve(start.size() + 1 + dos_path.size());
  host.assign(start);
  // ".." climbs no higher than the drive's folder (or the host root, from
  // outside every drive).
  size_t floor = absolute || d.inside ? d.root_host.size() : 1;
  size_t at = 0;
  for (std::string_view part = next_dos_part(dos_path, &at), next; !part.empty(); part = next) {
    next = next_dos_part(dos_path, &at);
    // Blanks after a name are no part of it, so ". " and ".. " are "." and
    // "..": kept as names, they would climb out of the drive's folder.
    std::string_view meant = without_trailing_blanks(part);
    if (meant == ".") continue;
    if (meant == "..") {
      if (host.size() > floor) remove_last_part(host);
      continue;
    }
    if (next.empty() && !folder_at_end) {
      keepable = keepable && part.size() <= kLongestHostName;
      add_last_name(host, part, meant);
      continue;
    }
    // A folder on the way is looked up once a run: a run asks for the
    // tray's folder and the show folder a score of times a tray.
    // The key is the folder as written, in the path so far.
    size_t size = host.size();
    add_to_path(host, part);
    if (auto known = folder_names_->find(host); known != folder_names_->end()) {
      if (known->second != part) {
        host.resize(size);
        add_to_path(host, known->second);
      }
      continue;
    }
    host.resize(size);
    auto found = find_name(host, part);
    std::string_view name = found ? std::string_view(*found) : meant;
    if (found) {  // one not found is asked again, in case it is made
      add_to_path(host, part);
      folder_names_->emplace(host, name);
      host.resize(size);
    }
    keepable = keepable && found;
    if (!name.empty()) add_to_path(host, name);
  }
  if (keepable) keep_whole_path(host);
  if (drive_letter) *drive_letter = letter;
}

const std::string* Drives::kept_whole_path(std::string_view dos_path) {
  whole_key_ = {};
  constexpr size_t kLongestKept = 260;  // a longer path is rare, and not worth its copy
  bool from_root = names_drive(dos_path) && dos_path.size() > 2 && (dos_path[2] == '\\' || dos_path[2] == '/');
  if (resolved_->live == 0 || !from_root || dos_path.size() > kLongestKept) return nullptr;
  if (whole_paths_forgets_ != resolved_->forgets) {
    whole_paths_used_ = 0;
    whole_paths_forgets_ = resolved_->forgets;
  }
  whole_key_ = dos_path;
  for (size_t i = 0; i < whole_paths_used_; ++i)
    if (whole_paths_[i].dos == dos_path) return &whole_paths_[i].host;
  return nullptr;
}

void Drives::keep_whole_path(const std::string& host) {
  constexpr size_t kMostKept = 8;  // a tray's own paths: a table of them is searched without hashing
  if (whole_paths_used_ == kMostKept) return;
  if (whole_paths_used_ == whole_paths_.size()) whole_paths_.emplace_back();
  WholePath& kept = whole_paths_[whole_paths_used_++];
  kept.dos.assign(whole_key_);  // in the room an earlier path left
  kept.host.assign(host);
}

bool Drives::below_drive_folder(std::string_view host_path, char letter) const {
  return path_is_within(host_path, drive(letter).root_host);
}

std::string Drives::host_path(std::string_view dos_path) {
  std::string host;
  resolve(dos_path, nullptr, host);
  return host;
}

std::string Drives::folder_host_path(std::string_view dos_path) {
  std::string host;
  resolve(dos_path, nullptr, host, true);
  return host;
}


std::string Drives::host_path_for_writing(std::string_view dos_path) {
  if (names_null_device(dos_path)) return std::string(kNullDevice);
  if (has_wildcards(dos_name_part(dos_path))) fail("open for writing", dos_path, std::errc::invalid_argument);
  return host_path(dos_path);
}

// -- The walk

namespace {

constexpr int kMostLinks = 40;  // as the kernel's own limit

// `target`, a link's text, as a path from the root: relative to the link's
// folder, with "." and ".." taken away as written.
std::string walked_link_target(const std::string& link, const std::string& target) {
  std::vector<std::string> parts;
  for (auto& part : split_host_path(link_target_path(link, target))) {
    if (part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(std::move(part));
  }
  return join_host_path(parts);
}

}  // namespace

void Drives::check_path(const std::string& host_path) {
  if (Status status = path_status(host_path); !status.ok()) fail("follow", host_path, status);
}

void Drives::check_replaced_path(const std::string& host_path) {
  if (Status status = name_status(host_path, 0, nullptr, plain_look(host_path)); !status.ok())
    fail("follow", host_path, status);
}

Status Drives::path_status_on(const std::string& host_path, const FileStatus& look) {
  return name_status(host_path, 0, nullptr, &look);
}

Status Drives::path_status(const std::string& host_path, FileStatus* own) { return name_status(host_path, 0, own); }

Status Drives::open_checked(const std::string& host_path, OpenMode mode, OpenFile* file) {
  if (std::optional<Status> opened = open_plain(host_path, mode, file)) return *opened;
  check_path(host_path);
  return open_file(*files_, host_path, mode, file);
}

bool Drives::opens_plain(const std::string& host_path) {
  Status pass;
  return !walk_starts_at(host_path) && walk(folder_to_walk(host_path), 0, &pass).ok() && pass.ok();
}

std::optional<Status> Drives::open_plain(const std::string& host_path, OpenMode mode, OpenFile* file) {
  if (!opens_plain(host_path)) return std::nullopt;
  // Opened without following a link, the name is a file or a device, not
  // a folder (neither kind of open takes one) and no link: the walk's
  // verdict on it is its folder's. Refused for another reason than a link
  // or a folder there, it is refused as the open after the walk would be.
  int fd = -1;
  Status opened = files_->open_no_follow(host_path, mode, &fd);
  // The open is a newer look than the lookup's: a name that was no link
  // then may be one now, and the walk that follows looks at it again.
  if (host_path == recent_path_) recent_path_.clear();
  bool link_or_folder = opened.is(std::errc::too_many_symbolic_link_levels) ||
                        opened.is(std::errc::too_many_links) || opened.is(std::errc::is_a_directory);
  if (link_or_folder) return std::nullopt;
  if (opened.ok()) *file = OpenFile(*files_, fd);
  return opened;
}

bool Drives::walk_starts_at(const std::string& host_dir) const {
  if (host_dir == "/") return true;
  for (const auto& [letter, d] : drives_)
    if (d.root_host == host_dir) return true;
  return false;
}

// The walk never comes back here before it is done with the folder: only
// the first walk of a folder walks another, and it makes its own path.
const std::string& Drives::folder_to_walk(const std::string& host_path) {
  walked_folder_.assign(folder_view(host_path));
  return walked_folder_;
}

// The path a link at `host_path` leads to when the link rule lets the run
// follow it; a failure otherwise.
Status Drives::follow(const std::string& host_path, const FileStatus& link, int depth, std::string* leads_to) {
  if (depth >= kMostLinks) return Status::of(std::errc::too_many_symbolic_link_levels);
  FileStatus folder;
  if (!files_->status(folder_of(host_path), &folder).ok() || !may_follow_link(link, folder, files_->user_id()))
    return Status::of(std::errc::permission_denied);
  std::string target;
  if (Status status = files_->read_link(host_path, &target); !status.ok()) return status;
  *leads_to = walked_link_target(host_path, target);
  return {};
}

// A file the run reads or writes must be in a folder it may act in; a
// folder on the way, one it may pass through. A missing name is no
// failure where a file may be made.
Status Drives::name_status(const std::string& host_path, int depth, FileStatus* seen, const FileStatus* look) {
  if (walk_starts_at(host_path)) return walk(host_path, depth);
  Status pass;
  Status act = walk(folder_to_walk(host_path), depth, &pass);
  if (!pass.ok()) return pass;
  FileStatus own;
  if (look) {
    own = *look;
    if (host_path == recent_path_) recent_path_.clear();
  } else if (host_path == recent_path_) {
    own = recent_;  // just looked up, nothing done since
    recent_path_.clear();
  } else if (!files_->link_status(host_path, &own).ok()) {
    forget_look(host_path);
    return act;
  } else {
    keep_look(host_path, own);
  }
  if (seen) *seen = own;
  if (own.link) {
    std::string leads_to;
    if (Status status = follow(host_path, own, depth, &leads_to); !status.ok()) return status;
    return name_status(leads_to, depth + 1);
  }
  return own.type == FileType::kFolder ? walk(host_path, depth) : act;
}

// A drive's folder and the root end the climb; every folder below is
// checked once a run, with what was read of it. Returns whether the run may
// act in the folder; `pass` gets whether it may pass through it.
Status Drives::walk(const std::string& host_dir, int depth, Status* pass) {
  Listing& listing = listing_entry(host_dir);  // its place stays while others are added
  if (!listing.walked) {
    Status above;
    Status act;
    FileStatus own;
    bool linked = false;
    if (!walk_starts_at(host_dir)) {
      walk(folder_of(host_dir), depth, &above);
      if (above.ok() && files_->link_status(host_dir, &own).ok() && own.link) {
        // A folder reached through a link is the folder it leads to.
        std::string leads_to;
        linked = true;
        above = follow(host_dir, own, depth, &leads_to);
        if (above.ok()) act = walk(leads_to, depth + 1, &above);
      }
    }
    FileStatus st;
    if (above.ok() && !files_->status(host_dir, &st).ok()) {  // nothing there yet: asked again later
      if (pass) *pass = {};
      return {};
    }
    listing.walked = true;
    listing.walked_size = st.size;
    listing.walk = !above.ok() ? above : linked ? act : may_act_in(st, files_->user_id());
    listing.passage = !above.ok() ? above : linked ? above : may_pass_through(st, files_->user_id());
  }
  if (pass) *pass = listing.passage;
  return listing.walk;
}

void Drives::change_directory(std::string_view dos_path) {
  char letter = 'C';
  std::string host;
  resolve(dos_path, &letter, host, true);
  // A folder the walk has checked this run stands as it found it, as one on
  // the way to a file does: the run enters the tray folder for every tray.
  if (below_drive_folder(host, letter)) {
    const Listing& listing = listing_entry(host);
    if (!listing.walked) check_path(host);
    else if (!listing.walk.ok()) fail("follow", host, listing.walk);
  }
  resolved_->working_directory.reset();
  // Only a folder can be entered, so only a change that fails needs the
  // status that tells why: the run enters the tray folder twice a tray.
  if (Status changed = files_->change_directory(host); !changed.ok()) {
    FileStatus st;
    if (Status status = files_->status(host, &st); !status.ok()) fail("change directory to", host, status);
    if (st.type != FileType::kFolder) fail("change directory to", host, std::errc::not_a_directory);
    fail("change directory to", host, changed);
  }
  Drive& entered = drive(letter);
  set_current_directory(upper_case(letter), entered, host);
  current_ = letter;
  current_drive_ = &entered;
}

namespace {

// What an entry takes of a folder's size, about: ext4 gives a folder of
// 20,000 ten-letter names 557,056 bytes.
constexpr uint64_t kBytesPerEntry = 32;
// What an entry takes of a folder's size at the fewest, about, for the
// index of a reading to be made for the names the folder may hold: ext4
// gave 20,000 ten-letter names 27.9 bytes each and 32,000 of them 31.4. An
// index made too small grows, touching its pages twice; one made too large
// touches pages it need not (its slots are written all over it). It grows
// where there are more names (tmpfs gives 20 bytes a name).
constexpr uint64_t kFewestBytesPerEntry = 28;

}  // namespace

template <typename Visit>
void Drives::each_entry(const std::string& host_dir, Visit visit) {
  files_->read_folder(host_dir, [&](const FolderEntry& entry) {
    if (!is_temporary_name(entry.name)) visit(entry);
  });
}

bool Drives::Reading::holds_at(int64_t mtime_now) const {
  return mtime_now == mtime_ns && mtime_now + kTimestampTickNs < read_at_ns;
}

bool Drives::Reading::still_current(int64_t mtime_now, int64_t now) {
  if (holds_at(mtime_now)) return true;
  read_at_ns = now;
  mtime_ns = mtime_now;
  return false;
}

void Drives::Listing::add(const std::string& name) {
  if (index.has(name)) return;
  index.add(name);
  if (listed) sorted.insert(std::upper_bound(sorted.begin(), sorted.end(), name), name);
}

// Found before it is made: a table of a few folders is searched without
// hashing the path, which making an entry always does.
Drives::Listing& Drives::listing_entry(const std::string& host_dir) {
  auto known = listings_->find(host_dir);
  return known != listings_->end() ? known->second : (*listings_)[host_dir];
}

Drives::Listing& Drives::listing_of(const std::string& host_dir) {
  if (last_listing_ && host_dir == last_folder_) return *last_listing_;
  last_listing_ = &listing_entry(host_dir);  // the map's values stay where they are
  last_folder_ = host_dir;
  return *last_listing_;
}

Drives::Folder Drives::folder(const std::string& host_dir) {
  auto known = listings_->find(host_dir);
  if (known == listings_->end()) known = listings_->try_emplace(host_dir).first;
  Folder folder;
  folder.host_dir_ = &known->first;  // the map's keys and values stay where they are
  folder.listing_ = &known->second;
  return folder;
}

Drives::Listing& Drives::reading(const std::string& host_dir) { return reading(listing_of(host_dir), host_dir); }

Drives::Listing& Drives::reading(Listing& listing, const std::string& host_dir) {
  if (snapshot_ != 0 && listing.snapshot == snapshot_) return listing;
  listing.snapshot = snapshot_;
  FileStatus st;
  int64_t mtime = files_->status(host_dir, &st).ok() ? st.modified_ns : -2;
  if (listing.still_current(mtime, files_->now_ns())) return listing;
  listing.index.reset(st.size / kFewestBytesPerEntry);  // rather than grow it step by step
  listing.sorted.clear();
  listing.listed = false;
  listing.maybe_links.clear();
  std::vector<std::string> temporaries;
  files_->read_folder(host_dir, [&](const FolderEntry& entry) {
    if (is_temporary_name(entry.name)) return temporaries.emplace_back(entry.name), void();
    listing.index.add(entry.name);
    if (entry.maybe_link) listing.maybe_links.emplace(entry.name);
  });
  // What killed runs left there goes with this reading rather than another.
  sweep_temporaries(*files_, host_dir, temporaries, swept_.get());
  return listing;
}

const std::vector<std::string>& Drives::entries(const std::string& host_dir) {
  Listing& listing = reading(host_dir);
  if (!listing.listed) {
    listing.sorted = listing.index.names();
    std::sort(listing.sorted.begin(), listing.sorted.end());
    listing.listed = true;
  }
  return listing.sorted;
}

Drives::Snapshot::Snapshot(Drives& drives) : drives_(drives) { drives_.snapshot_ = ++drives_.snapshots_made_; }

Drives::Snapshot::~Snapshot() { drives_.snapshot_ = 0; }

Drives::TrayRecord::TrayRecord(Drives& drives) : drives_(drives) {
  ++drives_.resolved_->live;
  drives_.resolved_->working_directory.reset();
}

Drives::TrayRecord::~TrayRecord() {
  --drives_.resolved_->live;
  drives_.forget_resolved();
  drives_.resolved_->working_directory.reset();
}

const std::string& Drives::host_working_directory() {
  std::optional<std::string>& kept = resolved_->working_directory;
  if (!kept || resolved_->live == 0) kept = files_->working_directory();
  return *kept;
}

void Drives::forget_resolved() {
  ++resolved_->forgets;
  resolved_->names.clear();
  resolved_->places.clear();
  resolved_->statuses.clear();
  resolved_->looks.clear();
}

void Drives::keep_look(const std::string& host_path, const FileStatus& own) {
  if (resolved_->live > 0) resolved_->looks.insert_or_assign(host_path, own);
}

void Drives::forget_look(const std::string& host_path) {
  if (resolved_->live > 0) resolved_->looks.erase(host_path);
}

const FileStatus* Drives::plain_look(const std::string& host_path) const {
  if (resolved_->live == 0) return nullptr;
  const FileStatus* look = resolved_->looks.find(host_path);
  return look && !look->link ? look : nullptr;
}

Status Drives::status(const std::string& host_path, FileStatus* out) {
  if (const FileStatus* look = plain_look(host_path)) {
    *out = *look;
    return {};
  }
  return files_->status(host_path, out);
}

bool Drives::follow_links(const std::string& host_path, std::string* end) {
  if (plain_look(host_path)) {
    *end = host_path;
    return true;
  }
  return kestrel::follow_links(*files_, host_path, end);
}

FilePlace Drives::place_of(const std::string& host_path, FileStatus* found) {
  if (resolved_->live == 0) return kestrel::place_of(*files_, host_path, found);
  auto [place, added] = resolved_->places.try_emplace(host_path);
  FilePlace& kept = *place;
  if (added) {
    FileStatus status;
    if (const FileStatus* look = plain_look(host_path)) {
      status = *look;
      kept = FilePlace{.exists = true, .id = status.id, .name = {}};
    } else {
      kept = kestrel::place_of(*files_, host_path, &status);
    }
    if (kept.exists) resolved_->statuses.insert_or_assign(host_path, status);
  }
  if (found && kept.exists) *found = *resolved_->statuses.try_emplace(host_path).first;
  return kept;
}

// A name kept is answered without a look at the host, so the walk that may
// follow looks at it itself: what an earlier lookup saw of it is not used.
// The key, the name as written in the folder, is the path with `part` added,
// which stays where the name proves to be the one written.
void Drives::add_last_name(std::string& host, std::string_view part, std::string_view meant) {
  size_t size = host.size();
  if (resolved_->live == 0 || part.size() > kLongestHostName) {
    auto found = find_name(host, part);
    std::string_view name = found ? std::string_view(*found) : meant;
    if (!name.empty()) add_to_path(host, name);
    return;
  }
  auto take = [&](std::string_view name) {  // the host has `part` added
    if (name == part) return;
    host.resize(size);
    if (!name.empty()) add_to_path(host, name);
  };
  add_to_path(host, part);
  if (const auto* kept = resolved_->names.find(host)) {
    recent_path_.clear();
    return take(*kept ? std::string_view(**kept) : meant);
  }
  host.resize(size);
  auto found = find_name(host, part);
  add_to_path(host, part);
  resolved_->names.insert_or_assign(host, found);
  take(found ? std::string_view(*found) : meant);
}

uint64_t Drives::free_bytes(const std::string& host_dir) {
  if (snapshot_ == 0) return files_->free_bytes(host_dir);
  return free_bytes(listing_of(host_dir), host_dir);
}

uint64_t Drives::free_bytes(Folder folder) {
  if (snapshot_ == 0) return files_->free_bytes(folder.host_dir());
  return free_bytes(*folder.listing_, folder.host_dir());
}

uint64_t Drives::free_bytes(Listing& listing, const std::string& host_dir) {
  if (listing.free_bytes_snapshot != snapshot_) {
    listing.free_bytes = files_->free_bytes(host_dir);
    listing.free_bytes_snapshot = snapshot_;
  }
  return listing.free_bytes;
}

namespace {

bool exists(FileSystem& files, const std::string& host_dir, std::string_view name) {
  return name.size() <= kLongestHostName && files.name_exists(path_in(host_dir, name));
}

// The name less its trailing blanks, when it differs and exists as such.
std::optional<std::string_view> trimmed_name(FileSystem& files, const std::string& host_dir, std::string_view name) {
  std::string_view trimmed = without_trailing_blanks(name);
  if (trimmed.empty() || trimmed.size() == name.size() || !exists(files, host_dir, trimmed)) return std::nullopt;
  return trimmed;
}

}  // namespace

// The status is kept for the walk, which asks for the same name next: the
// two looks at one name a lookup and an open make cost one call.
bool Drives::exists_now(const std::string& host_dir, std::string_view name) {
  recent_path_.assign(host_dir);  // in the room it had
  add_to_path(recent_path_, name);
  recent_found_ = files_->link_status(recent_path_, &recent_).ok();
  if (recent_found_) {
    keep_look(recent_path_, recent_);
  } else {
    forget_look(recent_path_);
    recent_path_.clear();
  }
  return recent_found_;
}

std::optional<std::string> Drives::find_name(const std::string& host_dir, std::string_view name) {
  std::string_view found;
  if (!look_up_name(host_dir, nullptr, name, &found)) return std::nullopt;
  return std::string(found);
}

bool Drives::find_name(Folder folder, std::string_view name, std::string_view* found) {
  // A name found as written in a folder the live Snapshot has read, as
  // look_up_name finds it there, without its steps: the slide check's
  // usual answer.
  const Listing& listing = *folder.listing_;
  if (snapshot_ != 0 && listing.snapshot == snapshot_ && name.size() <= kLongestHostName &&
      !is_temporary_name(name) && listing.index.has(name))
    return *found = name, true;
  return look_up_name(folder.host_dir(), folder.listing_, name, found);
}

bool Drives::look_up_name(const std::string& host_dir, Listing* known, std::string_view name,
                          std::string_view* found) {
  // A name no host file can have matches nothing, and a line of megabytes
  // is not copied into paths to learn that.
  if (without_trailing_blanks(name).size() > kLongestHostName) return false;
  // A temporary file is left out of what is read of a folder, but its own
  // name still finds it.
  if (snapshot_ != 0 && !is_temporary_name(name)) {
    Listing& listing = known ? *known : listing_of(host_dir);
    if (worth_reading(listing, host_dir)) return find_in_reading(listing, host_dir, name, found);
  }
  // A name longer than any host name is not there as written, and its path
  // is not made to learn that: the walk would keep it.
  if (name.size() <= kLongestHostName && exists_now(host_dir, name)) return *found = name, true;
  if (auto trimmed = trimmed_name(*files_, host_dir, name)) return *found = *trimmed, true;
  name = without_trailing_blanks(name);
  if (name.empty()) return false;
  const Listing& listing = known ? reading(*known, host_dir) : reading(host_dir);
  if (auto first = listing.index.find(name).first) return *found = *first, true;
  return false;
}

bool Drives::may_be_link(const std::string& host_dir, std::string_view name) {
  return may_be_link(listing_of(host_dir), name);
}

bool Drives::may_be_link(Folder folder, std::string_view name) { return may_be_link(*folder.listing_, name); }

bool Drives::may_be_link(const Listing& listing, std::string_view name) const {
  if (snapshot_ == 0 || listing.snapshot != snapshot_) return true;  // not read in this Snapshot
  return !listing.maybe_links.empty() && listing.maybe_links.count(std::string(name)) > 0;
}

void Drives::expect_lookup(const std::string& host_dir, std::string_view name) {
  if (snapshot_ != 0) expect_lookup(listing_of(host_dir), name);
}

void Drives::expect_lookup(Folder folder, std::string_view name) {
  if (snapshot_ != 0) expect_lookup(*folder.listing_, name);
}

void Drives::expect_lookup(const Listing& listing, std::string_view name) const {
  if (listing.snapshot == snapshot_) listing.index.expect(name);
}

bool Drives::worth_reading(Listing& listing, const std::string& host_dir) {
  constexpr uint64_t kEntriesPerLookup = 256;
  constexpr uint64_t kLeastLookups = 64;
  if (listing.snapshot == snapshot_) return true;
  if (listing.lookups_snapshot != snapshot_) {
    // The folder's size as the look that entered it just found it, where
    // the tray's record keeps that look, or else as the walk found it: the
    // folder is entered for every tray, and looked at once a run.
    FileStatus st;
    const FileStatus* look = plain_look(host_dir);
    uint64_t size = look                ? look->size
                    : listing.walked    ? listing.walked_size
                    : status(host_dir, &st).ok() ? st.size
                                                 : 0;
    listing.lookups_snapshot = snapshot_;
    listing.lookups = 0;
    listing.lookups_before_reading = std::max(kLeastLookups, size / kBytesPerEntry / kEntriesPerLookup);
  }
  return ++listing.lookups > listing.lookups_before_reading;
}

// find_name's answer from what was read of the folder.
bool Drives::find_in_reading(Listing& listing, const std::string& host_dir, std::string_view name,
                             std::string_view* found) {
  const NameIndex& index = reading(listing, host_dir).index;
  if (index.has(name)) return *found = name, true;
  std::string_view trimmed = without_trailing_blanks(name);
  if (trimmed.empty()) return false;
  NameIndex::Found match = index.find(trimmed);
  if (match.exact) return *found = trimmed, true;
  if (match.first) return *found = *match.first, true;
  return false;
}

std::optional<std::string> Drives::find_name_once(const std::string& host_dir, const FileStatus& dir,
                                                  std::string_view name) {
  // Found before they are made: a table of a few folders and names is
  // searched without hashing, which making an entry always does.
  auto folder = answers_->find(host_dir);
  if (folder == answers_->end()) folder = answers_->try_emplace(host_dir).first;
  sought_.assign(name);
  auto known = folder->second.find(sought_);
  Answer& answer = known != folder->second.end() ? known->second : folder->second[sought_];
  if (answer.still_current(dir.modified_ns, files_->now_ns())) return answer.name;
  if (exists(*files_, host_dir, name)) return answer.name = std::string(name);
  if ((answer.name = trimmed_name(*files_, host_dir, name))) return answer.name;
  name = without_trailing_blanks(name);
  if (name.empty()) return answer.name;
  each_entry(host_dir, [&](const FolderEntry& found) {
    std::string_view entry = found.name;
    if (equal_ignoring_case(entry, name) && (!answer.name || entry < *answer.name)) answer.name = std::string(entry);
  });
  return answer.name;
}

// The folder's time just after the run's own change stands for a reading
// made a tick later: on the file systems of today a change made after that
// look gets a time of its own, so a later change by another program is still
// told apart; where times are coarser, a name another program makes within
// the same tick is seen at the folder's next change.
void Drives::change_file(const std::string& host_path, const std::function<void()>& change,
                         const FolderTimes& made_before) {
  forget_resolved();  // a name it makes may be one kept as missing
  std::string folder = folder_of(host_path);
  std::string made = name_of(host_path);
  auto known = listings_->find(folder);
  Listing* listing = known != listings_->end() && known->second.mtime_ns >= 0 ? &known->second : nullptr;
  auto asked = answers_->find(folder);
  if (!listing && asked == answers_->end()) return change(), note_changed(host_path);
  recent_path_.clear();
  FileStatus st;
  // Unchanged since it was read or last changed by this run, even within a
  // tick: a folder just written to, by a run's own state files or by the
  // one who set the home up, would otherwise be read anew for every tray.
  int64_t before = files_->status(folder, &st).ok() ? st.modified_ns : -2;
  // Or changed since by nothing but the run's own temporary file for this
  // change, which a reading leaves out.
  if (made_before.before >= 0 && made_before.after == before) before = made_before.before;
  bool listing_current = listing && before == listing->mtime_ns;
  // Read anew, unless the change proves to be all that happened.
  if (listing) listing->mtime_ns = -1;
  std::vector<Answer*> answers;
  if (asked != answers_->end()) {
    for (auto& [sought, answer] : asked->second) {
      // A name that may be the one sought, letter case aside, may change the answer.
      bool may_change = made == sought || equal_ignoring_case(made, without_trailing_blanks(sought));
      if (answer.mtime_ns == before && !may_change) answers.push_back(&answer);
      answer.mtime_ns = -1;
    }
  }
  change();
  note_changed(host_path);
  if (!files_->status(folder, &st).ok()) return;
  auto keep = [&](Reading& reading) {
    reading.mtime_ns = st.modified_ns;
    reading.read_at_ns = std::max(reading.read_at_ns, st.modified_ns + kTimestampTickNs + 1);
  };
  if (listing_current) {
    listing->add(made);
    keep(*listing);
  }
  for (Answer* answer : answers) keep(*answer);
}

void Drives::note_changed(const std::string& host_path) {
  ++resolved_->changes;
  resolved_->last_changed = host_path;
}

bool Drives::same_file(std::string_view a, std::string_view b) {
  return place_of(host_path(a)) == place_of(host_path(b));
}

void Drives::remove_every_case(const std::string& host_dir, std::string_view name) {
  forget_resolved();
  std::vector<std::string> matches;
  Status listed = files_->read_folder(host_dir, [&](const FolderEntry& entry) {
    if (equal_ignoring_case(entry.name, name)) matches.emplace_back(entry.name);
  });
  if (!listed.ok()) fail("read the folder", host_dir, listed);
  Status error;
  for (const auto& match : matches) {
    std::string path = path_in(host_dir, match);
    FileStatus st;
    if (!files_->status(path, &st).ok() || st.type != FileType::kFile) continue;
    Status removed = files_->remove(path);
    if (!removed.ok() && removed.kind != ErrorKind::kNotFound) error = removed;
  }
  if (!error.ok()) fail("delete", path_in(host_dir, name), error);
}

std::string Drives::table_setting() const {
  std::string out;
  for (const auto& [letter, d] : drives_) {
    if (!out.empty()) out += ';';
    out += letter;
    out += '=';
    out += d.root_host;
  }
  return out;
}

}  // namespace kestrel
