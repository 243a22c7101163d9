// Feeds arbitrary bytes to LineReader through an in-memory file and compares
// every line with a plain model of the DOS text rules: a line ends at CR (an
// LF after it is part of the line end) or at a lone LF, NUL bytes are
// dropped, the data stops at the first 1Ah. A first byte with its top bit set
// pads the data so that the reader's 64 KiB refill falls inside it.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "pc/channels.h"
#include "host/failure.h"

namespace {

constexpr size_t kChunk = 64 * 1024;

std::vector<std::string> model_lines(std::string_view data) {
  data = data.substr(0, data.find('\x1A'));
  std::vector<std::string> lines;
  size_t i = 0;
  while (i < data.size()) {
    std::string line;
    for (; i < data.size(); ++i) {
      char c = data[i];
      if (c == '\r' || c == '\n') {
        ++i;
        if (c == '\r' && i < data.size() && data[i] == '\n') ++i;
        break;
      }
      if (c != '\0') line += c;
    }
    lines.push_back(line);
  }
  return lines;
}

std::string input_bytes(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (size == 0 || (data[0] & 0x80) == 0) return bytes;
  size_t offset = data[0] & 0x7F;
  return std::string(kChunk - offset, 'x') + bytes.substr(1);
}

int file_holding(const std::string& bytes) {
  int fd = memfd_create("lines", MFD_CLOEXEC);
  if (fd < 0) abort();
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) abort();
    done += static_cast<size_t>(n);
  }
  if (lseek(fd, 0, SEEK_SET) != 0) abort();
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes = input_bytes(data, size);
  std::vector<std::string> want = model_lines(bytes);
  kestrel::OpenFile file(kestrel::host_file_system(), file_holding(bytes));
  kestrel::LineReader reader(file);
  std::vector<std::string> got;
  while (!reader.at_end()) {
    got.push_back(reader.read_line());
    const std::string& line = got.back();
    if (line.find('\r') != std::string::npos || line.find('\0') != std::string::npos) abort();
    if (got.size() > want.size()) abort();
  }
  if (got != want) abort();
  for (int again = 0; again < 2; ++again) {
    try {
      reader.read_line();
      abort();
    } catch (const kestrel::Failure&) {
    }
    if (!reader.at_end()) abort();
  }
  return 0;  // the file closes itself
}
