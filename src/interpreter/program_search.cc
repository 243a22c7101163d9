// The search for a program, and what it keeps of the folders it searched
// from one command to the next.
#include "interpreter/program_search.h"

#include <algorithm>

#include "host/failure.h"
#include "host/host_path.h"
#include "pc/letter_case.h"

namespace kestrel::command {

namespace {

bool is_program(FileSystem& files, const std::string& path) {
  FileStatus st;
  return files.status(path, &st).ok() && st.type == FileType::kFile && files.check_executable(path).ok();
}

bool is_folder(Drives& drives, const std::string& path, FileStatus* st) {
  return drives.files().status(path, st).ok() && st->type == FileType::kFolder;
}

// The first of `candidates` that `lookup` finds in `folder` and that names a
// program there.
template <typename Lookup>
std::optional<std::string> first_program(Drives& drives, const std::string& folder,
                                         const std::vector<std::string>& candidates, Lookup lookup) {
  for (const auto& candidate : candidates) {
    auto entry = lookup(candidate);
    if (!entry) continue;
    std::string path = path_in(folder, *entry);
    if (is_program(drives.files(), path)) return path;
  }
  return std::nullopt;
}

// The names a command's word may find, in the order they are tried.
void candidate_names(const std::string& name, std::vector<std::string>* out) {
  out->assign(1, name);
  if (name.find('.') != std::string::npos) return;
  out->push_back(name + ".COM");
  out->push_back(name + ".EXE");
}

// Whether a change to the entry `changed` may change what a lookup of
// `sought` finds (Drives::find_name_once): the name as sought, or, less its
// trailing blanks, in any letter case.
bool may_find(std::string_view changed, std::string_view sought) {
  return changed == sought || equal_ignoring_case(changed, without_trailing_blanks(sought));
}

// A program named with its folder ("C:\BIN\TOOL", "..\TOOL") is looked for
// there alone, afresh each time.
std::optional<std::string> find_at(Drives& drives, const std::string& name) {
  std::string host = drives.host_path(name);
  std::string folder = folder_of(host);
  FileStatus st;
  if (!is_folder(drives, folder, &st)) return std::nullopt;
  std::vector<std::string> candidates;
  candidate_names(name_of(host), &candidates);
  return first_program(drives, folder, candidates,
                       [&](const std::string& candidate) { return drives.find_name_once(folder, st, candidate); });
}

// How many times a run watches one folder.
constexpr int kMostWatches = 8;

}  // namespace

std::optional<std::string> ProgramSearch::find(Drives& drives, const Environment& env, const std::string& name) {
  if (name.empty()) return std::nullopt;
  if (name.find_first_of("\\/:") != std::string::npos) return find_at(drives, name);
  ++searches_;
  take_changes();
  const std::vector<Folder*>& order = folders(drives, env);
  if (missing_ && *missing_ == name) return std::nullopt;
  candidate_names(name, &candidates_);
  // A folder reached twice under two names (/bin and /usr/bin) holds nothing
  // new the second time.
  searched_.clear();
  bool entry_found = false;  // of a candidate, whether a program or not
  for (Folder* f : order) {
    look(drives, *f);
    if (!f->is_folder) continue;
    if (std::find(searched_.begin(), searched_.end(), f->status.id) != searched_.end()) continue;
    searched_.push_back(f->status.id);
    auto found = first_program(drives, f->path, candidates_, [&](const std::string& candidate) {
      auto kept = entry(drives, *f, candidate);
      entry_found = entry_found || kept;
      return kept;
    });
    if (found) return found;
  }
  // A file found that is not a program may become one without a change of
  // names, which is all a watch tells of.
  bool all_watched = std::all_of(order.begin(), order.end(), [](const Folder* f) { return f->watched && f->looked; });
  if (!entry_found && all_watched) missing_ = name;
  return std::nullopt;
}

const std::vector<ProgramSearch::Folder*>& ProgramSearch::folders(Drives& drives, const Environment& env) {
  const std::string& cwd = drives.host_directory(drives.current_drive());
  std::string_view list = env.view("PATH").value_or("");
  bool changed = !path_value_ || cwd != cwd_;
  if (!path_value_ || list != *path_value_) {
    auto host_folders = host_path_list(list);
    dos_list_ = !host_folders;
    dos_entries_ = dos_list_ ? split_dropping_empty(list, ';') : std::vector<std::string>{};
    path_folders_ = dos_list_ ? std::vector<std::string>{} : std::move(*host_folders);
    path_value_ = std::string(list);
    changed = true;
  }
  if (dos_list_) {
    std::vector<std::string> resolved;
    for (const auto& entry : dos_entries_) {
      try {
        resolved.push_back(drives.host_path(entry));
      } catch (const Failure&) {
        // A PATH entry on a drive that does not exist is passed over.
      }
    }
    if (resolved != path_folders_) {
      path_folders_ = std::move(resolved);
      changed = true;
    }
  }
  if (!changed) return order_;
  missing_.reset();
  cwd_ = cwd;
  order_.clear();
  // A folder listed twice by one name is not even looked at again.
  auto add = [this](const std::string& path) {
    Folder* f = &folder(path);
    if (std::find(order_.begin(), order_.end(), f) == order_.end()) order_.push_back(f);
  };
  add(cwd_);
  for (const auto& path : path_folders_) add(path);
  return order_;
}

ProgramSearch::Folder& ProgramSearch::folder(const std::string& path) {
  auto [place, added] = known_.try_emplace(path);
  if (added) place->second.path = path;
  return place->second;
}

void ProgramSearch::take_changes() {
  if (!watch_ || by_watch_.empty()) return;
  watch_->changes([this](int number, std::string_view name) {
    auto watched = by_watch_.find(number);
    if (watched == by_watch_.end()) return;
    missing_.reset();
    Folder& f = *watched->second;
    if (name.empty()) return forget(f);
    f.names_changed = true;
    std::erase_if(f.entries, [&](const auto& kept) { return may_find(name, kept.first); });
  });
}

void ProgramSearch::forget(Folder& f) {
  missing_.reset();
  if (f.watched) by_watch_.erase(*f.watched);
  f.watched.reset();
  f.looked = false;
  f.entries.clear();
}

void ProgramSearch::look(Drives& drives, Folder& f) {
  if (f.watched && f.looked) return;
  f.entries.clear();
  // Watched before it is looked at, so that a change made after the look
  // is told.
  if (!f.watched && !f.refused && make_watch_ && searches_ >= 2) {
    if (!watch_) watch_ = make_watch_();
    f.watched = watch_->watch(f.path);
    if (f.watched) by_watch_[*f.watched] = &f;
    // A watch costs a look at each folder on the way: one whose way keeps
    // changing is cheaper looked at each time.
    f.refused = !f.watched || ++f.watches >= kMostWatches;
  }
  f.is_folder = is_folder(drives, f.path, &f.status);
  f.looked = true;
  f.names_changed = false;
}

std::optional<std::string> ProgramSearch::entry(Drives& drives, Folder& f, const std::string& sought) {
  if (!f.watched) return drives.find_name_once(f.path, f.status, sought);
  for (const auto& [name, found] : f.entries)
    if (name == sought) return found;
  // Names changed in it since its status was taken: a lookup by that
  // status could take an answer kept from before the change.
  if (f.names_changed) {
    f.is_folder = is_folder(drives, f.path, &f.status);
    f.names_changed = false;
    if (!f.is_folder) {
      forget(f);
      return std::nullopt;
    }
  }
  auto found = drives.find_name_once(f.path, f.status, sought);
  f.entries.emplace_back(sought, found);
  return found;
}

}  // namespace kestrel::command
