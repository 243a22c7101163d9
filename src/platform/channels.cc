/*
 * Keeps numbered text-file channels, each with a descriptor, a host path and either a line reader
 * or a buffer of pending output. Opening requires a free channel, translates the DOS path and
 * hands the descriptor to install(), whose reader pointer then decides whether lines may be read
 * or written. Reading pulls blocks of up to 64 KB through peek(), while written lines gather in
 * memory until they reach that size or the channel is closed. A caller therefore has to close a
 * channel to learn whether its last lines were written.
 */
#include "platform/write_all.h"
#include "platform/channels.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/failure.h"

namespace kestrel {

namespace {
constexpr size_t kChunk = 64 * 1024;
constexpr char kEndOfData = 0x1A;
}  // namespace

// Returns the next byte without consuming it, or -1 at the end of the file; the caller advances
// pos_. The unsigned cast keeps byte 0xFF at 255, distinct from -1.
int LineReader::peek() {
  if (pos_ == length_) {
    if (exhausted_) return -1;
    if (!buffer_) buffer_.reset(new char[kChunk]);
    ssize_t n;
    do n = ::read(fd_, buffer_.get(), kChunk);
    while (n < 0 && errno == EINTR);
    if (n < 0) fail_errno("read", "", errno);
    length_ = static_cast<size_t>(n);
    pos_ = 0;
    if (n == 0) {
      // Later calls return -1 at once instead of reading the descriptor again.
      exhausted_ = true;
      return -1;
    }
  }
  return static_cast<unsigned char>(buffer_[pos_]);
}

// A 0x1A byte ends the text wherever it stands. It is not consumed, so later calls still report
// the end.
bool LineReader::at_end() {
  int c = peek();
  return c == -1 || c == kEndOfData;
}

// CR, LF and CR LF each end a line, and a last line without an ending still counts: "A\r\nB" gives
// "A", then "B". NUL bytes are dropped.
std::string LineReader::read_line() {
  if (at_end()) fail("read past the end of the file");
  std::string line;
  for (;;) {
    int c = peek();
    if (c == -1 || c == kEndOfData) return line;
    ++pos_;
    if (c == '\r') {
      // This peek may refill the buffer, so a CR LF pair split between two blocks still ends just
      // one line.
      if (peek() == '\n') ++pos_;
      return line;
    }
    if (c == '\n') return line;
    if (c != 0) line += static_cast<char>(c);
  }
}

// Closes descriptors without flushing: pending text is lost unless close() or close_all() ran
// first.
Channels::~Channels() {
  for (auto& open : open_)
    if (open.fd >= 0) ::close(open.fd);
}

Channels::Open& Channels::slot(int channel) {
  if (channel < 1 || channel >= kCount) fail("bad file channel " + std::to_string(channel));
  return open_[channel];
}

const Channels::Open& Channels::slot(int channel) const { return const_cast<Channels*>(this)->slot(channel); }

void Channels::install(int channel, int fd, std::string host_path, bool reading) {
  Open& open = slot(channel);
  open.fd = fd;
  open.host_path = std::move(host_path);
  open.reader = reading ? std::make_unique<LineReader>(fd) : nullptr;
  open.pending.clear();
}

void Channels::open_for_reading(int channel, std::string_view dos_path) {
  if (is_open(channel)) fail("file channel already open");
  std::string host = drives_.host_path(dos_path);
  // Non-blocking, so a named pipe cannot stall the open; only regular files
  // are text files.
  int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) fail_errno("open", host, errno);
  struct stat st {};
  int bad = fstat(fd, &st) != 0      ? errno
            : S_ISDIR(st.st_mode)    ? EISDIR
            : !S_ISREG(st.st_mode)   ? EINVAL
                                     : 0;
  if (bad) {
    ::close(fd);
    fail_errno("open", host, bad);
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  install(channel, fd, host, true);
}

namespace {

// Opens `host` for writing, creating a missing file empty, and empties a
// file when `empty` is set. A read-only file is refused, also to root, and
// is left as it was.
int open_writable(const std::string& host, const char* action, bool empty) {
  // O_TRUNC is left out because it would empty the file before is_read_only() could refuse it;
  // ftruncate below does that work after the check.
  int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd < 0) fail_errno(action, host, errno);
  struct stat st {};
  int bad = fstat(fd, &st) != 0                                      ? errno
            : is_read_only(st)                                       ? EACCES
            : empty && S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0 ? errno
                                                                     : 0;
  if (bad) {
    ::close(fd);
    fail_errno(action, host, bad);
  }
  return fd;
}

}  // namespace

void Channels::open_for_writing(int channel, std::string_view dos_path) {
  if (is_open(channel)) fail("file channel already open");
  std::string host = drives_.host_path_for_writing(dos_path);
  install(channel, open_writable(host, "create", true), host, false);
}

void Channels::open_for_probe(int channel, std::string_view dos_path) {
  if (is_open(channel)) fail("file channel already open");
  std::string host = drives_.host_path_for_writing(dos_path);
  install(channel, open_writable(host, "open for writing", false), host, false);
}

std::string Channels::read_line(int channel) {
  Open& open = slot(channel);
  if (!open.reader) fail("file channel not open for reading");
  return open.reader->read_line();
}

bool Channels::at_end(int channel) {
  Open& open = slot(channel);
  if (!open.reader) fail("file channel not open for reading");
  return open.reader->at_end();
}

void Channels::write_line(int channel, std::string_view text) {
  Open& open = slot(channel);
  if (open.fd < 0 || open.reader) fail("file channel not open for writing");
  open.pending.append(text);
  open.pending += "\r\n";
  if (open.pending.size() >= kChunk) flush(open);
}

void Channels::flush(Open& open) {
  int err = write_all(open.fd, open.pending);
  // Cleared even after a failed write, so the close that follows does not send the same text
  // again.
  open.pending.clear();
  if (err) fail_errno("write", open.host_path, err);
}

void Channels::close(int channel) {
  Open& open = slot(channel);
  if (open.fd < 0) return;
  // Descriptor and path are copied because the slot is reset before a failure is thrown, which
  // leaves the channel free either way.
  int fd = open.fd;
  std::string host = open.host_path;
  int err = 0;
  try {
    flush(open);
  } catch (const Failure& f) {
    err = f.error_number() ? f.error_number() : EIO;
  }
  // An earlier flush error is kept over one from closing. EINTR is ignored, as Linux has already
  // released the descriptor by then.
  if (::close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
  open = Open{};
  if (err) fail_errno("close", host, err);
}

void Channels::close_all() {
  std::optional<Failure> first;
  for (int channel = 1; channel < kCount; ++channel) {
    try {
      close(channel);
    } catch (const Failure& f) {
      // The remaining channels are still closed after a failure; the first one is thrown at the
      // end.
      if (!first) first = f;
    }
  }
  if (first) throw *first;
}

bool Channels::is_open(int channel) const { return channel >= 1 && channel < kCount && open_[channel].fd >= 0; }

int Channels::fd(int channel) const { return slot(channel).fd; }

const std::string& Channels::host_path(int channel) const { return slot(channel).host_path; }

}  // namespace kestrel
