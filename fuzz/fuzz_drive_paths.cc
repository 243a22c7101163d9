// Resolves a DOS path through a drive table, both taken from the input: the
// first line is the KESTREL_DRIVES value, the second the host folder the run
// starts in, the rest the DOS path. Folders are a fixed model (every folder
// holds A, B.TXT, SUB DIR and "X " with its blank), so nothing touches the
// disk. Whatever the input: the path resolves the same twice; a path that
// names its drive and starts at the root stays inside that drive's folder,
// however many ".." it holds; and no part it adds is empty, "." or "..", or
// ends in a blank unless a folder holds that very name. A drive the table
// does not name is a failure, nothing worse.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "pc/drives.h"
#include "host/failure.h"
#include "pc/letter_case.h"

namespace {

using kestrel::ErrorKind;
using kestrel::FileStatus;
using kestrel::FileType;
using kestrel::Status;

const std::vector<std::string> kNames = {"A", "B.TXT", "SUB DIR", "X "};

bool is_model_name(std::string_view part) {
  for (const auto& name : kNames)
    if (part == name) return true;
  return false;
}

// Every folder holds kNames. A path is taken to exist, as a folder, unless
// its last part ends in a blank and is none of them, as a host would have
// it. Nothing else can be done.
class ModelFolders : public kestrel::FileSystem {
 public:
  Status status(const std::string& path, FileStatus* out) override {
    if (!name_exists(path)) return Status{ErrorKind::kNotFound, 0};
    out->type = FileType::kFolder;
    out->id = {1, std::hash<std::string>{}(path)};
    out->modified_ns = 1;
    return {};
  }
  bool name_exists(const std::string& path) override {
    std::string name = kestrel::name_of(path);
    return name.empty() || name.back() != ' ' || is_model_name(name);
  }
  Status read_folder(const std::string&, const std::function<void(const kestrel::FolderEntry&)>& each) override {
    for (const auto& name : kNames) each({name, false});
    return {};
  }
  Status read_link(const std::string&, std::string*) override { return refused(); }
  // The model has no links: a folder it holds is its own real path.
  Status real_path(const std::string& path, std::string* out) override {
    FileStatus st;
    if (Status s = status(path, &st); !s.ok()) return s;
    *out = path;
    return {};
  }
  uint32_t user_id() override { return 0; }
  Status link_status(const std::string& path, FileStatus* out) override { return status(path, out); }
  Status check_executable(const std::string&) override { return refused(); }
  uint64_t volume_id(const std::string&) override { return 1; }
  Status open_stream(const std::string&, kestrel::StreamMode, int*) override { return refused(); }
  Status check_writable(const std::string&, bool) override { return refused(); }
  Status remove(const std::string&) override { return refused(); }
  Status rename(const std::string&, const std::string&) override { return refused(); }
  uint64_t free_bytes(const std::string&) override { return 0; }
  std::string working_directory() override { return "/"; }
  Status change_directory(const std::string&) override { return refused(); }
  Status open(const std::string&, kestrel::OpenMode, int*) override { return refused(); }
  Status read(int, char*, size_t, size_t*) override { return refused(); }
  Status write(int, std::string_view) override { return refused(); }
  Status flush(int) override { return refused(); }
  Status close(int) override { return refused(); }
  bool held_by_another_program(int) override { return false; }
  Status open_to_lock(const std::string&, int*) override { return refused(); }
  Status try_lock(int) override { return refused(); }
  Status create_unnamed(const std::string&, uint32_t, int*) override { return refused(); }
  Status name_unnamed(int, const std::string&) override { return refused(); }
  Status create_private(const std::string&, int*) override { return refused(); }
  Status set_permissions(int, uint32_t) override { return refused(); }
  Status set_owner(int, uint32_t, uint32_t) override { return refused(); }
  uint32_t new_file_permissions() override { return 0644; }
  int64_t process_id() override { return 1; }
  bool process_exists(int64_t) override { return false; }
  int64_t now_ns() override { return 1'000'000'000'000; }
  void sleep(std::chrono::milliseconds) override {}

 private:
  static Status refused() { return Status{ErrorKind::kOther, 0}; }
};

std::vector<std::string> parts_of(const std::string& host) { return kestrel::split_host_path(host); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t first = input.find('\n');
  if (first == std::string_view::npos) return 0;
  size_t second = input.find('\n', first + 1);
  if (second == std::string_view::npos) return 0;
  std::string_view table = input.substr(0, first);
  std::string cwd(input.substr(first + 1, second - first - 1));
  std::string_view dos = input.substr(second + 1);

  ModelFolders folders;
  kestrel::Drives drives(table, cwd, folders);
  std::string host;
  try {
    host = drives.host_path(dos);
  } catch (const kestrel::Failure&) {
    return 0;  // a drive the table does not name
  }
  if (drives.host_path(dos) != host) std::abort();

  // A path such as C:\..\..\X stays on C:.
  bool rooted = dos.size() >= 3 && std::isalpha(static_cast<unsigned char>(dos[0])) && dos[1] == ':' && (dos[2] == '\\' || dos[2] == '/');
  if (!rooted) return 0;
  std::vector<std::string> root = parts_of(drives.host_path(dos.substr(0, 3)));
  std::vector<std::string> parts = parts_of(host);
  if (parts.size() < root.size()) std::abort();
  for (size_t i = 0; i < root.size(); ++i)
    if (parts[i] != root[i]) std::abort();
  for (size_t i = root.size(); i < parts.size(); ++i) {
    const std::string& part = parts[i];
    if (part.empty() || part == "." || part == "..") std::abort();
    if (part.back() == ' ' && !is_model_name(part)) std::abort();
  }
  return 0;
}
