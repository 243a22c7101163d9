// File channels: small fixed numbers, each holding at most one open host
// file, read as DOS text one line at a time, or opened without reading or
// writing to probe whether a file is free (the run writes its files whole,
// through host/atomic_file.h, never through a channel). A small file read
// whole on a channel is kept, and opened on it again from memory while the
// look at its name that opening makes anyway finds the same file unchanged
// (see Channels::Kept): the run opens its tray file three times a tray. A line read ends at
// CR (an LF right after it belongs to the line end) or at a lone LF, which
// Unix editors write; NUL bytes are dropped; the data ends at the last byte or
// at the first 1Ah. A UTF-8 byte-order mark (EF BB BF) at the very start of a
// file is not read. Every operation that cannot complete throws a Failure.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/file_lock.h"
#include "host/open_file.h"
#include "pc/drives.h"

namespace kestrel {

class LineReader {
 public:
  // Reads `file`, which must outlive it. With `size`, the file's size when
  // it was opened: a first read that gives exactly that many bytes, fewer
  // than the buffer holds, is kept (whole()).
  explicit LineReader(OpenFile& file, std::optional<uint64_t> size = std::nullopt) : file_(&file), size_(size) {}
  // Reads `bytes`, a whole file's content kept from an earlier reading.
  explicit LineReader(std::shared_ptr<const std::string> bytes);
  // Its buffer is kept for the next reader: a channel is opened several
  // times a tray.
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;
  // No byte left, or the next byte is 1Ah.
  bool at_end();
  // Reading when no line is left is a failure.
  std::string read_line();
  // The same into `line`, whose storage is kept for the next line.
  void read_line(std::string& line);
  // The same, but false instead of a failure when no line is left.
  bool read_line_if_any(std::string& line);
  // Reads a line and keeps nothing of it: a line of megabytes costs nothing.
  void skip_line();
  // What is read ahead of the next line and not taken yet; it may end
  // within a line, or be empty.
  std::string_view buffered() const { return data_ ? std::string_view(data_ + pos_, length_ - pos_) : std::string_view(); }
  // The whole file, when the first read gave it all (see the constructor).
  const std::shared_ptr<const std::string>& whole() const { return whole_; }
  // The next line as a view, valid until the next read: of the buffer
  // where it holds the line whole, else of `storage`, read into as
  // read_line reads. Reading when no line is left is a failure.
  std::string_view read_line_view(std::string& storage);
  // Reads lines, counting them in `count`, until `stop` holds for one, and
  // leaves that line in `line`; false, with the last line read in `line`,
  // when no line is left. For a search through a file's lines: a line the
  // buffer holds is looked at where it lies, not copied. Defined here so
  // that `stop` and the line's reading are compiled into the loop: calling
  // them for each line was a fifth of a search through 32,000 lines.
  template <class Stop>
  bool read_lines_until(std::string& line, int& count, const Stop& stop) {
    std::string_view viewed;  // the last line read, where it is a view of the buffer
    bool in_view = false;
    for (;;) {
      if (pos_ == length_) keep_viewed(line, viewed, in_view);  // the buffer is about to be read over
      if (at_end()) {
        keep_viewed(line, viewed, in_view);
        return false;
      }
      std::string_view text;
      in_view = view_line(&text);
      if (in_view) {
        viewed = text;
      } else {
        read_line_if_any(line);
        text = line;
      }
      ++count;
      if (stop(text)) {
        keep_viewed(line, viewed, in_view);
        return true;
      }
    }
  }

 private:
  // The rest of read_line, into `line` unless it is null.
  void take_line(std::string* line);
  // Takes the next line as a view of the buffer, where the buffer holds it
  // whole with its end; otherwise takes nothing and gives false. Only when
  // a line is left. Inline for the same reason as read_lines_until.
  bool view_line(std::string_view* line) {
    const char* run = data_ + pos_;
    const char* end = data_ + length_;
    const char* stop = run + std::strcspn(run, "\r\n\x1A");
    // A NUL to drop, or a CR whose LF may come with the next read, goes the
    // long way.
    if (stop == end || *stop == '\0' || (*stop == '\r' && stop + 1 == end)) return false;
    *line = std::string_view(run, static_cast<size_t>(stop - run));
    pos_ = static_cast<size_t>(stop - data_);
    if (*stop == '\x1A') return true;  // the end of the data
    ++pos_;
    if (*stop == '\r' && stop[1] == '\n') ++pos_;
    return true;
  }
  // read_lines_until's last line, where it is a view of the buffer, into
  // `line`.
  static void keep_viewed(std::string& line, std::string_view viewed, bool& in_view);
  // The next byte, or -1 at the end. Inline where the buffer holds it: it is
  // asked four times a line, and a tray may have 32,000.
  int peek() { return pos_ < length_ ? static_cast<unsigned char>(data_[pos_]) : refill(); }
  // peek() once the buffer is used up: reads on.
  int refill();
  OpenFile* file_ = nullptr;  // none when reading kept bytes
  std::optional<uint64_t> size_;
  // Left uninitialised: a channel is opened several times per tray, and
  // clearing the buffer each time would cost more than reading the file.
  std::unique_ptr<char[]> buffer_;
  std::shared_ptr<const std::string> whole_;
  // What is being read: the buffer, or the kept bytes, a NUL after each.
  const char* data_ = nullptr;
  size_t length_ = 0;
  size_t pos_ = 0;
  bool exhausted_ = false;
  bool started_ = false;  // the start of the file has been read
};

class Channels {
 public:
  static constexpr int kCount = 5;  // channels 1 to 4 are used

  // The files are opened through the drive table's file system.
  explicit Channels(Drives& drives) : drives_(drives), files_(drives.files()) {}
  ~Channels();
  Channels(const Channels&) = delete;
  Channels& operator=(const Channels&) = delete;

  // Opens an existing regular file for reading. With `unread`, the open file
  // a lock on the same name was just taken on is read instead, where it is
  // the file the open would give: the plain file the look at the name made
  // for the lock found, in a folder the run may act in.
  void open_for_reading(int channel, std::string_view dos_path,
                        std::optional<FileLock::Unread> unread = std::nullopt);
  // The same where it needs no look at the name beyond the open's own
  // (Drives::open_plain): the open's status, nothing thrown; nothing where
  // the name needs the walk's look, and then nothing is opened.
  std::optional<Status> open_plain_for_reading(int channel, std::string_view dos_path);
  // Opens for writing without cutting the content; nothing is read or
  // written. Used to probe whether a file is free. A file that does not exist
  // is not created: it is free when its folder exists and may be written, and
  // the channel stays closed (false).
  bool open_for_probe(int channel, std::string_view dos_path);

  std::string read_line(int channel);
  // Into `line`, keeping its storage: for reading a tray line after line.
  void read_line(int channel, std::string& line);
  // The same, but false when no line is left: for a search that may run out.
  bool read_line_if_any(int channel, std::string& line);
  // LineReader::buffered of the channel open for reading, else empty.
  std::string_view buffered(int channel) const;
  // LineReader::read_line_view on the channel.
  std::string_view read_line_view(int channel, std::string& storage);
  // LineReader::read_lines_until on the channel.
  template <class Stop>
  bool read_lines_until(int channel, std::string& line, int& count, const Stop& stop) {
    return reader(channel).read_lines_until(line, count, stop);
  }
  // Reads the next line and keeps nothing of it.
  void skip_line(int channel);
  bool at_end(int channel);
  // Closing a channel that is not open does nothing.
  void close(int channel);
  // Closes every channel; the first failure is raised after all are closed.
  void close_all();

  bool is_open(int channel) const;
  // Another program keeps a lock on the file open on `channel`. Never blocks.
  bool held_by_another_program(int channel) const;
  const std::string& host_path(int channel) const;
  // The status of the file open for reading on `channel` as its opening
  // found it; null where the host does not tell.
  const FileStatus* file_status(int channel) const;

 private:
  // A file read whole on a channel, kept for its next opening there. It is
  // opened from memory only while the name leads to a file of the same
  // device, inode, size and times of change, as a look at the name made at
  // that opening finds it; and only if those times were a clock tick older
  // than the reading, so that a change made within the tick of the reading,
  // which may leave the times as they were, cannot be missed. A file of more
  // than one read buffer is read again each time, so memory stays bounded.
  struct Kept {
    std::string host_path;
    FileStatus status;
    std::shared_ptr<const std::string> bytes;
    // Read on the open file a lock was taken on just after the look at the
    // name that found that file: at the channel's next opening, that look,
    // a few microseconds old, stands for the one the opening would make.
    bool read_on_lock = false;
  };
  struct Open {
    OpenFile file;
    std::string host_path;
    std::unique_ptr<LineReader> reader;
    // The status at the open; whether its times were old enough then for
    // its bytes, once read whole, to be kept.
    std::optional<FileStatus> status;
    bool may_keep = false;
    bool from_memory = false;
    OpenFile* borrowed = nullptr;  // a lock's open file, read in place of `file`
    OpenFile& read_file() { return borrowed ? *borrowed : file; }
  };
  Open& slot(int channel);
  const Open& slot(int channel) const;
  // The reader of `channel`, which must be open for reading.
  LineReader& reader(int channel);
  void open_channel(int channel, std::string_view dos_path, OpenMode mode, std::string_view operation);
  // Sets up `channel` on `file`, just opened on `host_path`, at `opened_at`.
  void take_open(int channel, OpenFile file, std::string host_path, OpenMode mode, int64_t opened_at);
  // Opens `channel` on what it kept of `host_path`, where that still holds.
  bool open_kept(int channel, const std::string& host_path);
  bool open_unread(int channel, std::string_view dos_path, const FileLock::Unread& unread);
  void keep(int channel, Open& open);

  Drives& drives_;
  FileSystem& files_;
  std::array<Open, kCount> open_;
  std::array<Kept, kCount> kept_;
};

}  // namespace kestrel
