#include "pc/channels.h"

#include <cstring>
#include <optional>
#include <utility>

#include "host/failure.h"

namespace kestrel {

namespace {
constexpr size_t kChunk = 64 * 1024;
constexpr char kEndOfData = 0x1A;
}  // namespace

namespace {

// The UTF-8 byte-order mark that Notepad and other editors put at the start
// of a file is no part of its text.
size_t byte_order_mark(const char* start, size_t length) {
  return length >= 3 && std::memcmp(start, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
}

}  // namespace

LineReader::LineReader(std::shared_ptr<const std::string> bytes)
    : whole_(std::move(bytes)), data_(whole_->c_str()), length_(whole_->size()), exhausted_(true), started_(true) {
  pos_ = byte_order_mark(data_, length_);
}

namespace {

// The buffer of the last reader that ended, for the next one.
thread_local std::unique_ptr<char[]> spare_buffer;

}  // namespace

LineReader::~LineReader() {
  if (buffer_ && !spare_buffer) spare_buffer = std::move(buffer_);
}

int LineReader::refill() {
  while (pos_ == length_) {  // again when the first read held only a byte-order mark
    if (exhausted_ || !file_) return -1;
    if (!buffer_) buffer_ = spare_buffer ? std::move(spare_buffer) : std::unique_ptr<char[]>(new char[kChunk + 1]);
    size_t n = 0;
    if (Status status = file_->read(buffer_.get(), kChunk, &n); !status.ok()) fail("read", "", status);
    buffer_[n] = '\0';  // so that read_line's strcspn stops at the end
    data_ = buffer_.get();
    length_ = n;
    pos_ = 0;
    if (!started_) {
      pos_ = byte_order_mark(data_, n);
      if (size_ && n == *size_ && n < kChunk) whole_ = std::make_shared<const std::string>(data_, n);
    }
    started_ = true;
    if (n == 0) {
      exhausted_ = true;
      return -1;
    }
  }
  return static_cast<unsigned char>(data_[pos_]);
}

bool LineReader::at_end() {
  int c = peek();
  return c == -1 || c == kEndOfData;
}

std::string LineReader::read_line() {
  std::string line;
  read_line(line);
  return line;
}

void LineReader::read_line(std::string& line) {
  if (!read_line_if_any(line)) fail("read past the end of the file");
}

namespace {

// A long line grew its storage by doubling: what it does not need is given
// back, so a line of megabytes costs its own size, not twice that.
void give_back_spare(std::string& line) {
  if (line.capacity() - line.size() > line.size() / 4 + kChunk) line.shrink_to_fit();
}

}  // namespace

bool LineReader::read_line_if_any(std::string& line) {
  if (at_end()) return false;
  line.clear();
  take_line(&line);
  give_back_spare(line);
  return true;
}

std::string_view LineReader::read_line_view(std::string& storage) {
  if (at_end()) fail("read past the end of the file");
  std::string_view line;
  if (view_line(&line)) return line;
  read_line_if_any(storage);
  return storage;
}

void LineReader::keep_viewed(std::string& line, std::string_view viewed, bool& in_view) {
  if (!in_view) return;
  line.assign(viewed);
  give_back_spare(line);
  in_view = false;
}

void LineReader::skip_line() {
  if (at_end()) fail("read past the end of the file");
  take_line(nullptr);
}

void LineReader::take_line(std::string* line) {
  // A run of plain bytes is taken at once: a tray of 20,000 slides is read
  // twice a run, and a byte at a time that was a tenth of the run's time.
  while (peek() != -1) {
    const char* run = data_ + pos_;
    const char* end = data_ + length_;
    // Up to a CR, LF, 1Ah or NUL: a NUL in the data or the one after it.
    const char* stop = run + strcspn(run, "\r\n\x1A");
    if (line) line->append(run, stop);
    pos_ += static_cast<size_t>(stop - run);
    if (stop == end) continue;
    if (*stop == kEndOfData) break;
    ++pos_;
    if (*stop == '\r') {
      if (peek() == '\n') ++pos_;
      break;
    }
    if (*stop == '\n') break;
  }
}

Channels::~Channels() = default;  // each open file closes itself

Channels::Open& Channels::slot(int channel) {
  if (channel < 1 || channel >= kCount) fail("bad file channel " + std::to_string(channel));
  return open_[channel];
}

const Channels::Open& Channels::slot(int channel) const { return const_cast<Channels*>(this)->slot(channel); }

void Channels::open_channel(int channel, std::string_view dos_path, OpenMode mode, std::string_view operation) {
  if (is_open(channel)) fail("file channel already open");
  std::string host = mode == OpenMode::kRead ? drives_.host_path(dos_path) : drives_.host_path_for_writing(dos_path);
  if (mode == OpenMode::kRead && open_kept(channel, host)) return;
  // Taken before the open: a change after it gets a later time.
  int64_t opened_at = files_.now_ns();
  // Opened through the host's own links only where the link rule allows.
  OpenFile file;
  Status status = host != kNullDevice ? drives_.open_checked(host, mode, &file) : open_file(files_, host, mode, &file);
  if (!status.ok()) fail(operation, host, status);
  take_open(channel, std::move(file), std::move(host), mode, opened_at);
}

std::optional<Status> Channels::open_plain_for_reading(int channel, std::string_view dos_path) {
  if (is_open(channel)) fail("file channel already open");
  std::string host = drives_.host_path(dos_path);
  if (host == kNullDevice) return std::nullopt;
  if (open_kept(channel, host)) return Status{};
  int64_t opened_at = files_.now_ns();
  OpenFile file;
  std::optional<Status> status = drives_.open_plain(host, OpenMode::kRead, &file);
  if (status && status->ok()) take_open(channel, std::move(file), std::move(host), OpenMode::kRead, opened_at);
  return status;
}

namespace {

// A file that fits one read and was last changed a clock tick or more before
// it was opened: a later change gets times of its own, so a look that finds
// the same times finds the same bytes.
bool may_keep(const FileStatus& st, int64_t opened_at) {
  return st.size < kChunk && st.modified_ns + kTimestampTickNs < opened_at &&
         st.changed_ns + kTimestampTickNs < opened_at;
}

}  // namespace

void Channels::take_open(int channel, OpenFile file, std::string host_path, OpenMode mode, int64_t opened_at) {
  Open& open = slot(channel);
  open.file = std::move(file);
  open.host_path = std::move(host_path);
  open.reader = nullptr;
  if (mode != OpenMode::kRead) return;
  FileStatus st;
  if (open.host_path != kNullDevice && files_.status_at_open(open.file.handle(), &st)) {
    open.status = st;
    open.may_keep = may_keep(st, opened_at);
  }
  open.reader = std::make_unique<LineReader>(open.file, open.may_keep ? std::optional(st.size) : std::nullopt);
}

namespace {

bool same_file_unchanged(const FileStatus& a, const FileStatus& b) {
  return !a.link && !b.link && a.type == FileType::kFile && b.type == FileType::kFile && a.id == b.id &&
         a.size == b.size && a.modified_ns == b.modified_ns && a.changed_ns == b.changed_ns;
}

}  // namespace

bool Channels::open_kept(int channel, const std::string& host_path) {
  Kept& kept = kept_[channel];
  bool on_lock = std::exchange(kept.read_on_lock, false);
  if (!kept.bytes || kept.host_path != host_path) return false;
  // The look at the name the walk makes: a name gone, replaced or refused
  // is opened the usual way, which fails as it would have.
  FileStatus now;
  const FileStatus* look = on_lock ? drives_.plain_look(host_path) : nullptr;
  Status walked = look ? drives_.path_status_on(host_path, *look) : drives_.path_status(host_path, &now);
  if (look) now = *look;
  if (!walked.ok() || !same_file_unchanged(now, kept.status)) {
    kept = Kept{};
    return false;
  }
  Open& open = slot(channel);
  open.host_path = host_path;
  open.reader = std::make_unique<LineReader>(kept.bytes);
  open.status = kept.status;
  open.from_memory = true;
  return true;
}

void Channels::keep(int channel, Open& open) {
  if (open.from_memory || !open.reader) return;
  Kept& kept = kept_[channel];
  if (open.may_keep && open.reader->whole())
    kept = Kept{open.host_path, *open.status, open.reader->whole(), open.borrowed != nullptr};
  else if (kept.host_path == open.host_path)
    kept = Kept{};
}

// Only regular files are text files.
void Channels::open_for_reading(int channel, std::string_view dos_path, std::optional<FileLock::Unread> unread) {
  if (unread && open_unread(channel, dos_path, *unread)) return;
  open_channel(channel, dos_path, OpenMode::kRead, "open");
}

bool Channels::open_unread(int channel, std::string_view dos_path, const FileLock::Unread& unread) {
  if (is_open(channel)) fail("file channel already open");
  kept_[channel].read_on_lock = false;
  std::string host = drives_.host_path(dos_path);
  const FileStatus* look = drives_.plain_look(host);
  if (host != unread.path || !look || look->id != unread.status.id || unread.status.type != FileType::kFile ||
      !drives_.opens_plain(host))
    return false;
  Open& open = slot(channel);
  open.host_path = std::move(host);
  open.borrowed = unread.file;
  const FileStatus& st = unread.status;
  open.status = st;
  open.may_keep = may_keep(st, unread.opened_at);
  open.reader = std::make_unique<LineReader>(*unread.file, open.may_keep ? std::optional(st.size) : std::nullopt);
  return true;
}

bool Channels::open_for_probe(int channel, std::string_view dos_path) {
  std::string host = drives_.host_path_for_writing(dos_path);
  // A link the rule refuses is never opened: the copy, which would write
  // through it, refuses it in its turn.
  if (host != kNullDevice && !drives_.path_status(host).ok()) return false;
  // A link that leads nowhere yet is followed to the name it would make.
  std::string end;
  FileStatus unused;
  if (drives_.follow_links(host, &end) && drives_.status(end, &unused).kind == ErrorKind::kNotFound) {
    Status may_make = files_.check_writable(folder_of(end), true);
    if (!may_make.ok()) fail("open for writing", host, may_make);
    return false;
  }
  open_channel(channel, dos_path, OpenMode::kProbe, "open for writing");
  return true;
}

std::string Channels::read_line(int channel) {
  std::string line;
  read_line(channel, line);
  return line;
}

void Channels::read_line(int channel, std::string& line) {
  Open& open = slot(channel);
  if (!open.reader) fail("file channel not open for reading");
  open.reader->read_line(line);
}

void Channels::skip_line(int channel) {
  Open& open = slot(channel);
  if (!open.reader) fail("file channel not open for reading");
  open.reader->skip_line();
}

bool Channels::read_line_if_any(int channel, std::string& line) {
  Open& open = slot(channel);
  if (!open.reader) fail("file channel not open for reading");
  return open.reader->read_line_if_any(line);
}

std::string_view Channels::buffered(int channel) const {
  const Open& open = slot(channel);
  return open.reader ? open.reader->buffered() : std::string_view();
}

std::string_view Channels::read_line_view(int channel, std::string& storage) {
  Open& open = slot(channel);
  if (!open.reader) fail("file channel not open for reading");
  return open.reader->read_line_view(storage);
}

LineReader& Channels::reader(int channel) {
  Open& open = slot(channel);
  if (!open.reader) fail("file channel not open for reading");
  return *open.reader;
}

bool Channels::at_end(int channel) {
  Open& open = slot(channel);
  if (!open.reader) fail("file channel not open for reading");
  return open.reader->at_end();
}

void Channels::close(int channel) {
  Open& open = slot(channel);
  keep(channel, open);
  if (open.from_memory || open.borrowed) {
    open = Open{};  // the lock's open file stays open
    return;
  }
  if (!open.file.is_open()) return;
  std::string host = open.host_path;
  open.reader.reset();
  Status closed = open.file.close();
  open = Open{};
  if (!closed.ok()) fail("close", host, closed);
}

void Channels::close_all() {
  std::optional<Failure> first;
  for (int channel = 1; channel < kCount; ++channel) {
    try {
      close(channel);
    } catch (const Failure& f) {
      if (!first) first = f;
    }
  }
  if (first) throw *first;
}

bool Channels::is_open(int channel) const {
  return channel >= 1 && channel < kCount &&
         (open_[channel].file.is_open() || open_[channel].from_memory || open_[channel].borrowed);
}

bool Channels::held_by_another_program(int channel) const {
  const Open& open = slot(channel);
  return !open.from_memory && const_cast<Open&>(open).read_file().held_by_another_program();
}

const std::string& Channels::host_path(int channel) const { return slot(channel).host_path; }

const FileStatus* Channels::file_status(int channel) const {
  const Open& open = slot(channel);
  return is_open(channel) && open.status ? &*open.status : nullptr;
}

}  // namespace kestrel
