// Opening a file into an OpenFile.
#include "host/open_file.h"

namespace kestrel {

Status open_file(FileSystem& files, const std::string& path, OpenMode mode, OpenFile* file) {
  int handle = -1;
  Status status = files.open(path, mode, &handle);
  // Only a successful open replaces `*file`, closing what it held; after a failure the earlier
  // file is still open.
  if (status.ok()) *file = OpenFile(files, handle);
  return status;
}

Status open_stream(FileSystem& files, const std::string& path, StreamMode mode, OpenFile* file) {
  int handle = -1;
  Status status = files.open_stream(path, mode, &handle);
  // The OpenFile keeps a pointer to `files`, which must outlive it.
  if (status.ok()) *file = OpenFile(files, handle);
  return status;
}

}  // namespace kestrel
