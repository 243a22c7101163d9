// Replacing a file so that a reader, a crash or a kill sees either the old
// content or the new, never a part: the new content goes to a temporary file
// beside the target, is flushed to disk and renamed over the target.
//
// Temporary files are named ".~NAME.PID.kestrel-tmp", NAME cut short where the
// whole would be too long for a file name. The DOS side never sees
// them (directory listings skip them), and one left by a killed process is
// removed by the next replacement of the same file.
#pragma once

#include <string>
#include <string_view>

namespace kestrel {

bool is_temporary_name(std::string_view name);

class AtomicReplacement {
 public:
  // Prepares to replace `host_path`. A symbolic link has its target replaced;
  // an existing file's permission bits are kept. Failures throw.
  explicit AtomicReplacement(const std::string& host_path);
  ~AtomicReplacement();  // without commit: the temporary file is removed
  AtomicReplacement(const AtomicReplacement&) = delete;
  AtomicReplacement& operator=(const AtomicReplacement&) = delete;

  // The temporary file, open for reading and writing.
  int fd() const { return fd_; }
  const std::string& target() const { return target_; }
  void write(std::string_view bytes);
  // Flushes the temporary file to disk and renames it over the target.
  void commit();

 private:
  std::string target_;
  std::string temp_;
  int fd_ = -1;
};

// Tests whether `host_path` could be replaced by AtomicReplacement without
// creating anything: the folder must be writable, and an existing target must
// be writable as opening it for writing would require.
bool can_replace(const std::string& host_path, int* error_number);

// The whole replacement at once.
void replace_file(const std::string& host_path, std::string_view content);

}  // namespace kestrel
