// The form of a host path, the one form the seam's paths take on every
// host: parts joined by "/" after a leading "/" (on POSIX hosts the system's
// own; on Windows "/C:/SHOWS/A.GIF", which the win32 files turn into the
// system's form and back), and the null device. What an absolute folder in a
// setting looks like and how a PATH list is cut are the host's own
// (host_path_posix.cc, host_path_win32.cc). Code outside src/host/ joins,
// splits and tests host paths only through these functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

// The host path of the null device, in the form the portable code joins and
// splits; each host's file gives it.
extern const std::string_view kNullDevice;
// Longer than any name a host file system gives one file (255 bytes on
// Linux, 255 UTF-16 units on Windows): a longer name leads to no file.
inline constexpr size_t kLongestHostName = 1024;

// Joins host path parts into an absolute host path ("/" for none).
std::string join_host_path(const std::vector<std::string>& parts);
// Host paths: `name` inside `folder`; the folder part of a path ("." when it
// has none); the part after its last "/".
std::string path_in(const std::string& folder, std::string_view name);
std::string folder_of(const std::string& path);
std::string name_of(const std::string& path);
// The same in place, for a path built up part by part in one buffer: `path`
// becomes `name` inside it, or its folder ("/" stays "/").
void add_to_path(std::string& path, std::string_view name);
void remove_last_part(std::string& path);
// The folder part of a path as a view into it ("." when it has none).
std::string_view folder_view(std::string_view path);
// The host path of `path` with empty parts dropped: join_host_path of its
// split_host_path, made in one piece.
std::string normal_host_path(std::string_view path);
// Whether the host path `path` is `folder` or lies below it, both in normal
// form: "/srv/show/A.GIF" lies within "/srv" and "/", not within "/sr".
bool path_is_within(std::string_view path, std::string_view folder);
// The pieces of `text` between `separator`s, empty ones dropped.
std::vector<std::string> split_dropping_empty(std::string_view text, char separator);
// The parts of a host path, empty ones dropped: "/srv/show/" gives srv, show.
std::vector<std::string> split_host_path(std::string_view path);
// Where the symbolic link at `link` leads when its target reads `target`: an
// absolute target as it is, a relative one from the link's folder.
std::string link_target_path(const std::string& link, const std::string& target);

// The folders of a PATH value written in the host's own form ("/usr/bin:/bin"
// on POSIX hosts), empty entries dropped; nothing for a list in the PC's form
// ("C:\BIN;D:\TOOLS"), whose entries the drive table resolves. On Windows
// the system's own list is of that form.
std::optional<std::vector<std::string>> host_path_list(std::string_view list);

// The drives the host has of itself, as a drive table ("C=/C:;D=/D:" on
// Windows); empty where C: is the host root and other drives must be given.
std::string default_drive_table();
// The host folder a drive table entry names (after "X="): true and the host
// path in `*host` for an absolute folder as the host writes one
// ("/srv/show"; "D:\Shows" on Windows), false for anything else.
bool host_folder_of_setting(std::string_view written, std::string* host);
// How an absolute folder is written there, for messages ("/absolute/folder").
std::string_view host_folder_example();

}  // namespace kestrel
