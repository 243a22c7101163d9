// A scratch folder for tests that touch real files, removed afterwards, with
// small helpers to write and read whole files in it. path() is a host path,
// as the program's host layer takes it: on Windows "/C:/Users/...", which
// native() turns into the system's own form for the test's own file calls.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kestrel::test {

#ifdef _WIN32
// "/C:/A" is C:/A; a host path of another form is the system's already.
inline std::string native(const std::string& host) {
  return host.size() >= 3 && host[0] == '/' && host[2] == ':' ? host.substr(1) : host;
}
#else
inline std::string native(const std::string& host) { return host; }
#endif

class ScratchDir {
 public:
#ifdef _WIN32
  // In the system's temporary folder, named in the letter case the file
  // system keeps, as the host layer gives the working directory.
  ScratchDir() {
    namespace fs = std::filesystem;
    std::string base = fs::temp_directory_path().generic_string();
    for (int i = 0;; ++i) {
      std::string made = base + "/kestrel-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(i);
      std::error_code error;
      if (fs::create_directory(made, error)) {
        wchar_t full[MAX_PATH];
        DWORD n = GetLongPathNameW(fs::path(made).wstring().c_str(), full, MAX_PATH);
        std::string canonical = n > 0 && n < MAX_PATH ? fs::path(std::wstring(full, n)).generic_string() : made;
        canonical[0] = static_cast<char>(toupper(static_cast<unsigned char>(canonical[0])));
        path_ = "/" + canonical;
        return;
      }
      if (i > 100) std::abort();
    }
  }
#else
  ScratchDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kestrel-test-XXXXXX").string();
    char* made = mkdtemp(tmpl.data());
    if (!made) std::abort();
    path_ = made;
    chmod(path_.c_str(), 0755);  // an unprivileged helper user may need to enter it
  }
#endif
  // A test may leave folders its owner cannot write; only root could remove
  // what is in them as they stand.
  ~ScratchDir() {
    namespace fs = std::filesystem;
    std::error_code ignored;
    std::string root = native(path_);
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (auto it = fs::recursive_directory_iterator(root, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored))
      if (it->is_directory(ignored) && !it->is_symlink(ignored))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

  void write(const std::string& rel, const std::string& bytes) const {
    std::filesystem::path p = native(path_) + "/" + rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }
  // Writes a file at a whole path.
  static void write_at(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  void mkdir(const std::string& rel) const { std::filesystem::create_directories(native(path_) + "/" + rel); }
  std::string read(const std::string& rel) const {
    std::ifstream in(native(path_) + "/" + rel, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  bool exists(const std::string& rel) const {
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::symlink_status(native(path_) + "/" + rel, ignored));
  }

 private:
  std::string path_;
};

// Changes the working directory for the life of the object.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::string& path) : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(native(path));
  }
  ~WorkingDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(saved_, ignored);
  }

 private:
  std::filesystem::path saved_;
};

}  // namespace kestrel::test
