/*
 * Works on paths as text alone and never asks the file system, so "." and ".." stay as written.
 * Splitting and normalising drop empty parts; the functions that take a folder or a last name off
 * a path trust its last slash, so a trailing one leaves an empty name.
 */
#include "host/host_path.h"

namespace kestrel {

// Both are made in one allocation: a run joins paths some thirty times a
// tray, and building them piece by piece took a tenth of its instructions.
std::string join_host_path(const std::vector<std::string>& parts) {
  if (parts.empty()) return "/";
  size_t size = 0;
  // One byte more for the slash before each part: "srv" and "show" come to 4 + 5 = 9, just
  // "/srv/show".
  for (const auto& p : parts) size += 1 + p.size();
  std::string out;
  // The extra byte is for a path without a leading slash, as "srv" becomes "/srv".
  out.reserve(size);
  for (const auto& p : parts) {
    out += '/';
    out += p;
  }
  return out;
}

std::string normal_host_path(std::string_view path) {
  std::string out;
  out.reserve(path.size() + 1);
  size_t start = 0;
  // Runs one step past the end, so that the last part is closed without a slash after it.
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    if (i > start) {
      out += '/';
      out += path.substr(start, i - start);
    }
    start = i + 1;
  }
  if (out.empty()) out += '/';
  return out;
}

bool path_is_within(std::string_view path, std::string_view folder) {
  // The root ends in its own slash, so the test below would look for a second one at path[1] and
  // miss "/srv".
  if (folder == "/") return !path.empty() && path[0] == '/';
  // The equal prefix proves the path no shorter than the folder, so the index is in range; "/srvx"
  // fails on its "x".
  return path.substr(0, folder.size()) == folder && (path.size() == folder.size() || path[folder.size()] == '/');
}

std::string path_in(const std::string& folder, std::string_view name) {
  std::string path;
  path.reserve(folder.size() + 1 + name.size());
  path += folder;
  add_to_path(path, name);
  return path;
}

void add_to_path(std::string& path, std::string_view name) {
  if (path.size() != 1 || path[0] != '/') path.push_back('/');
  path.append(name.data(), name.size());
}

void remove_last_part(std::string& path) {
  size_t slash = path.rfind('/');
  // The root keeps its slash, and a path with no slash is left whole, where folder_view gives ".".
  if (slash != std::string::npos) path.resize(slash == 0 ? 1 : slash);
}

std::string_view folder_view(std::string_view path) {
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

std::string folder_of(const std::string& path) { return std::string(folder_view(path)); }

// With no slash, npos + 1 wraps to 0 and the whole path is the name.
std::string name_of(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::vector<std::string> split_dropping_empty(std::string_view text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != separator) continue;
    if (i > start) parts.emplace_back(text.substr(start, i - start));
    start = i + 1;
  }
  return parts;
}

std::vector<std::string> split_host_path(std::string_view path) { return split_dropping_empty(path, '/'); }

std::string link_target_path(const std::string& link, const std::string& target) {
  return !target.empty() && target[0] == '/' ? target : folder_of(link) + "/" + target;
}

}  // namespace kestrel
