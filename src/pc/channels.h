// File channels: small fixed numbers, each holding at most one open host
// file, read as DOS text one line at a time, or opened without reading or
// writing to probe whether a file is free (the run writes its files whole,
// through host/atomic_file.h, never through a channel). A line read ends at
// CR (an LF right after it belongs to the line end) or at a lone LF, which
// Unix editors write; NUL bytes are dropped; the data ends at the last byte or
// at the first 1Ah. A UTF-8 byte-order mark (EF BB BF) at the very start of a
// file is not read. Every operation that cannot complete throws a Failure.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "host/open_file.h"
#include "pc/drives.h"

namespace kestrel {

class LineReader {
 public:
  // Reads `file`, which must outlive it.
  explicit LineReader(OpenFile& file) : file_(file) {}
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

 private:
  // The rest of read_line, into `line` unless it is null.
  void take_line(std::string* line);
  // The next byte, or -1 at the end. Inline where the buffer holds it: it is
  // asked four times a line, and a tray may have 32,000.
  int peek() { return pos_ < length_ ? static_cast<unsigned char>(buffer_[pos_]) : refill(); }
  // peek() once the buffer is used up: reads on.
  int refill();
  OpenFile& file_;
  // Left uninitialised: a channel is opened several times per tray, and
  // clearing the buffer each time would cost more than reading the file.
  std::unique_ptr<char[]> buffer_;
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

  // Opens an existing regular file for reading.
  void open_for_reading(int channel, std::string_view dos_path);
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

 private:
  struct Open {
    OpenFile file;
    std::string host_path;
    std::unique_ptr<LineReader> reader;
  };
  Open& slot(int channel);
  const Open& slot(int channel) const;
  void open_channel(int channel, std::string_view dos_path, OpenMode mode, std::string_view operation);

  Drives& drives_;
  FileSystem& files_;
  std::array<Open, kCount> open_;
};

}  // namespace kestrel
