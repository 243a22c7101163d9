// DIR [pattern]: lists the matching entries of a folder in the MS-DOS layout.
// The fourth line, " Directory of C:\PATH", is read by programs that want
// to learn the current directory, so its lead-in is fixed.
#include <algorithm>

#include "host/clock.h"
#include "interpreter/builtins.h"
#include "pc/matched_entries.h"
#include "pc/number_text.h"
#include "pc/wildcard.h"

namespace kestrel::command {

namespace {

// Prints one folder's listing through the session. dir_command checks the words and passes at most
// one pattern through expand_folder to list, which matches it, says a five-line header and then
// either "File not found" or the entry lines and two total lines. entry_of joins a name with its
// status, and entry_line turns that into fixed-width columns. The header goes out before the
// entries are looked at, so a pattern that matches nothing still gets it.
struct Entry {
  std::string name;
  FileStatus st;
};

std::string pad_right(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string pad_left(const std::string& text, size_t width) {
  return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

// The last `count` digits of `value` in `base`, zeros in front, as
// printf's "%04X" and "%02d" write the numbers a listing shows.
std::string digits(uint32_t value, int count, uint32_t base = 10) {
  // Filled from the right, so 7 with a count of 2 gives "07" and 123 gives "23". The digit table
  // has 16 characters, so a base above 16 would read past it.
  std::string text(static_cast<size_t>(count), '0');
  for (int i = count - 1; i >= 0; --i, value /= base) text[static_cast<size_t>(i)] = "0123456789ABCDEF"[value % base];
  return text;
}

// A drive letter alone is no folder part: for "C:*.TXT" list shows the current directory of C.
bool has_folder_part(std::string_view pattern) { return pattern.find_first_of("\\/") != std::string_view::npos; }

bool is_directory(FileSystem& files, const std::string& host) {
  FileStatus st;
  return files.status(host, &st).ok() && st.type == FileType::kFolder;
}

// A pattern naming a folder lists that folder's contents.
std::string expand_folder(Drives& drives, const std::string& pattern) {
  if (pattern.empty() || has_wildcards(pattern)) return pattern;
  char last = pattern.back();
  // These endings already name a folder. Adding a backslash to "C:" would turn the drive's current
  // directory into its root.
  if (last == '\\' || last == '/' || last == ':') return pattern;
  return is_directory(drives.files(), drives.host_path(pattern)) ? pattern + "\\" : pattern;
}

// The DOS path of a host folder on `drive`, keeping the host's letter case.
std::string dos_path_of(Drives& drives, char drive, const std::string& host_dir) {
  std::vector<std::string> root = split_host_path(drives.host_path(std::string{drive, ':', '\\'}));
  std::vector<std::string> parts = split_host_path(host_dir);
  // Whole path parts are compared, so a folder "ab" is not taken for one below "a". The size test
  // must come first, because std::equal reads root.size() parts from the second list. A folder
  // outside the drive's root is returned as its host path.
  if (parts.size() < root.size() || !std::equal(root.begin(), root.end(), parts.begin())) return host_dir;
  std::string out{drive, ':', '\\'};
  for (size_t i = root.size(); i < parts.size(); ++i) {
    if (i > root.size()) out += '\\';
    out += parts[i];
  }
  return out;
}

std::string serial_number(FileSystem& files, const std::string& host_dir) {
  uint64_t id = files.volume_id(host_dir);
  // Both halves of the id count: 0x0000000112345678 folds to 0x12345679 and is shown as
  // "1234-5679".
  auto folded = static_cast<uint32_t>(id ^ (id >> 32));
  return digits(folded >> 16, 4, 16) + "-" + digits(folded & 0xFFFF, 4, 16);
}

// `dot` is the place of the first dot, or npos. A name that starts with a dot does not fit, while
// one that ends in its only dot does, with an empty extension.
bool fits_eight_three(const std::string& name, size_t dot) {
  if (dot == std::string::npos) return !name.empty() && name.size() <= 8;
  return dot >= 1 && dot <= 8 && name.size() - dot - 1 <= 3 && name.find('.') == dot;
}

// "COMMAND  COM" when the name fits 8.3; any other name as it is.
std::string name_column(const std::string& name) {
  size_t dot = name.find('.');
  if (name != "." && name != ".." && fits_eight_three(name, dot)) {
    std::string base = name.substr(0, dot);
    std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    return pad_right(base, 8) + " " + pad_right(extension, 3);
  }
  // Twelve is the width of the 8.3 form (8 + 1 + 3). A longer name is not cut; it pushes the later
  // columns to the right.
  return name.size() < 12 ? pad_right(name, 12) : name + " ";
}

// Whole seconds, rounded down also before 1970.
int64_t seconds_of(int64_t nanoseconds) {
  int64_t seconds = nanoseconds / 1'000'000'000;
  // Division rounds toward zero, so half a second before 1970 gives 0 with a negative remainder;
  // taking one off makes it -1.
  return nanoseconds % 1'000'000'000 < 0 ? seconds - 1 : seconds;
}

std::string stamp(int64_t modified_ns) {
  LocalTime t = local_time(seconds_of(modified_ns));
  // Hours 0 and 12 both show as 12, and 13 shows as 1; the "a" or "p" tells them apart.
  int hour = t.hour % 12 == 0 ? 12 : t.hour % 12;
  // The second remainder keeps the year from 0 to 99 even if the first is negative, since digits
  // takes an unsigned value: -1 becomes 99.
  std::string date = digits(t.month, 2) + "-" + digits(t.day, 2) + "-" + digits((t.year % 100 + 100) % 100, 2);
  std::string clock = std::to_string(hour) + ":" + digits(t.minute, 2) + (t.hour < 12 ? "a" : "p");
  return date + " " + pad_left(clock, 7);
}

std::string entry_line(const Entry& e) {
  // Both forms are 14 wide, so the stamps of folders and files line up.
  std::string size = e.st.type == FileType::kFolder ? " <DIR>        " : pad_left(grouped_number(e.st.size), 14);
  return name_column(e.name) + size + " " + stamp(e.st.modified_ns);
}

// A name whose link leads nowhere is listed as the link itself.
Entry entry_of(FileSystem& files, const std::string& host_dir, const std::string& name) {
  Entry e{name, {}};
  std::string path = path_in(host_dir, name);
  // The link's own status is asked for only when following it fails. If both fail, the name is
  // still listed, with a default status in place of whatever the calls left behind.
  if (!files.status(path, &e.st).ok() && !files.link_status(path, &e.st).ok()) e.st = {};
  return e;
}

bool lists_everything(std::string_view name) { return name.empty() || name == "*" || name == "*.*" || name == "*."; }

std::vector<Entry> entries_of(Drives& drives, const MatchedEntries& found, std::string_view name) {
  std::vector<Entry> out;
  // A drive's root shows no "." or "..", even where the host folder has a parent.
  bool at_root = found.host_dir == drives.host_path(std::string{found.drive, ':', '\\'});
  if (!at_root && lists_everything(name)) {
    out.push_back(entry_of(drives.files(), found.host_dir, "."));
    out.push_back(entry_of(drives.files(), found.host_dir, ".."));
  }
  for (const auto& n : found.names) out.push_back(entry_of(drives.files(), found.host_dir, n));
  return out;
}

int list(Session& s, const std::string& pattern) {
  Drives& drives = s.drives;
  MatchedEntries found = match_entries(drives, pattern);
  // Without a folder part the drive's own current directory is shown, or the host folder if the
  // drive gives none.
  std::string directory = has_folder_part(pattern)
                              ? dos_path_of(drives, found.drive, found.host_dir)
                              : drives.current_directory(found.drive).value_or(found.host_dir);
  s.say("");
  s.say(std::string(" Volume in drive ") + found.drive + " has no label");
  s.say(" Volume Serial Number is " + serial_number(drives.files(), found.host_dir));
  s.say(" Directory of " + directory);
  s.say("");
  std::vector<Entry> entries = entries_of(drives, found, dos_name_part(pattern));
  // Below the root, a pattern that lists everything has at least "." and "..", so even an empty
  // folder gets past this and ends with 0.
  if (entries.empty()) {
    s.say("File not found");
    return 1;
  }
  uint64_t bytes = 0;
  for (const auto& e : entries) {
    s.say(entry_line(e));
    if (e.st.type == FileType::kFile) bytes += e.st.size;
  }
  // The count takes in folders, "." and ".." too, while `bytes` adds up files only.
  s.say(pad_left(std::to_string(entries.size()), 9) + " file(s) " + pad_left(grouped_number(bytes), 14) + " bytes");
  // The 18 blanks stand for the 9-wide count and the 9 characters of " file(s) ", so the two byte
  // figures share a column.
  s.say(std::string(18, ' ') + pad_left(grouped_number(drives.files().free_bytes(found.host_dir)), 14) + " bytes free");
  return 0;
}

}  // namespace

int dir_command(Session& s, const Arguments& args) {
  std::string pattern;
  bool have_pattern = false;
  for (const auto& arg : args) {
    // Any word with a leading slash is taken for a switch, so a folder written as "/WORK" is
    // refused too.
    if (!arg.empty() && arg[0] == '/') {
      s.say("Invalid switch - " + arg);
      return 1;
    }
    // A flag is kept because an empty quoted word is a pattern too, so testing `pattern` for
    // emptiness would let a second word through.
    if (have_pattern) {
      s.say("Too many parameters - " + arg);
      return 1;
    }
    pattern = arg;
    have_pattern = true;
  }
  return list(s, expand_folder(s.drives, pattern));
}

}  // namespace kestrel::command
