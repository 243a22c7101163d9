// Pseudo-terminal runner behind run_on_pty: forks the program onto a pty,
// pumps its output into a libvterm screen, types input once the program has
// settled, and snapshots the cells when it is done.
#include "pty_screen.h"

#include "support/launch.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <system_error>

// Runs a program on a pseudo-terminal and returns the bytes it wrote together with the screen they
// produced. Session drives the run in one thread: it polls the terminal, hands each chunk read
// both to raw_output and to the emulator in Terminal, and between polls checks for the child's
// exit, due resizes, the settled state and the deadline. After the exit it drains what is left and
// takes the final snapshot. The Screen functions and describe_row then turn cells into text for
// assertions, counting rows and columns from 1, where libvterm counts from 0.
extern char** environ;

namespace kestrel::test {
namespace {

using Clock = std::chrono::steady_clock;

Clock::duration seconds(double count) {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(count));
}

// After the program exits, output it wrote may still be in flight inside the
// pty; a descendant that keeps the terminal open would otherwise stall us.
constexpr Clock::duration kDrainQuiet = std::chrono::milliseconds(500);
// The longest one poll waits, and so roughly how late an exit, a resize or the deadline can be
// noticed.
constexpr int kPollMillis = 10;

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) and
// ANSI order differ by swapping blue/red and cyan/brown; the map is its own
// inverse.
constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Bit 3 is the bright flag and stays as it is; only the low three bits are mapped. ANSI 12 gives 8
// | kAnsiToPc[4] = 9. An index outside 0 to 15, including the -1 of an RGB colour, has no PC
// number and gives -1.
int pc_colour(const CellColour& colour, int default_pc) {
  if (colour.is_default) return default_pc;
  if (colour.index < 0 || colour.index > 15) return -1;
  return (colour.index & 8) | kAnsiToPc[colour.index & 7];
}

CellColour cell_colour(const VTermColor& colour, bool is_default) {
  if (is_default) return {true, -1};
  if (VTERM_COLOR_IS_INDEXED(&colour)) return {false, colour.indexed.idx};
  return {false, -1};
}

// Encodes one character as one to four bytes. U+2014 takes the third branch and becomes E2 80 94.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string utf8(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) append_utf8(out, c);
  return out;
}

std::string colour_text(int pc, const CellColour& ansi) {
  if (ansi.is_default) return "default";
  if (pc >= 0) return std::to_string(pc);
  if (ansi.index >= 0) return "ansi " + std::to_string(ansi.index);
  return "rgb";
}

std::string attribute_text(const ScreenCell& cell) {
  std::string text =
      "fg " + colour_text(cell.fg, cell.ansi_fg) + " bg " + colour_text(cell.bg, cell.ansi_bg);
  if (cell.blink) text += " blink";
  if (cell.bold) text += " bold";
  if (cell.reverse) text += " reverse";
  return text;
}

// Turns a position counted from 1 into an index into the row-by-row cell list: on 80 columns, row
// 2, column 1 is index 80.
size_t index_of(const Screen& screen, int row, int col) {
  if (row < 1 || row > screen.rows || col < 1 || col > screen.cols)
    throw std::out_of_range("cell " + std::to_string(row) + "," + std::to_string(col) +
                            " is outside the " + std::to_string(screen.rows) + "x" +
                            std::to_string(screen.cols) + " screen");
  return static_cast<size_t>(row - 1) * screen.cols + (col - 1);
}

// Compares the descriptions, so the characters do not matter and any two RGB colours count as the
// same.
bool same_attributes(const ScreenCell& a, const ScreenCell& b) {
  return attribute_text(a) == attribute_text(b);
}

// Owns the emulator; screen_ belongs to vt_ and is freed with it. libvterm keeps the addresses of
// this object and of callbacks_, which is why copying is deleted.
class Terminal {
 public:
  Terminal(int rows, int cols) : rows_(rows), cols_(cols) {
    vt_ = vterm_new(rows, cols);
    if (vt_ == nullptr) throw std::runtime_error("vterm_new failed");
    vterm_set_utf8(vt_, 1);
    // Answers to queries would otherwise pile up in libvterm's buffer.
    vterm_output_set_callback(
        vt_, [](const char*, size_t, void*) {}, nullptr);
    screen_ = vterm_obtain_screen(vt_);
    // Registered before the reset below, so that properties the reset reports already reach
    // on_termprop.
    callbacks_.settermprop = &Terminal::on_termprop;
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
  }
  ~Terminal() { vterm_free(vt_); }

  void resize(int rows, int cols) {
    vterm_set_size(vt_, rows, cols);
    vterm_screen_flush_damage(screen_);
    rows_ = rows;
    cols_ = cols;
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  void feed(const char* bytes, size_t length) {
    vterm_input_write(vt_, bytes, length);
    vterm_screen_flush_damage(screen_);
  }

  Screen snapshot() const {
    Screen screen;
    screen.rows = rows_;
    screen.cols = cols_;
    screen.cells.reserve(static_cast<size_t>(rows_) * cols_);
    for (int row = 0; row < rows_; ++row) {
      for (int col = 0; col < cols_; ++col) {
        screen.cells.push_back(cell_at(row, col));
        // The column covered by a double-width glyph gets width 0, so row_text does not add a
        // blank for it. The col > 0 test keeps a glyph at the end of one row from affecting the
        // next.
        if (col > 0 && screen.cells.end()[-2].width == 2) screen.cells.back().width = 0;
      }
    }
    VTermPos cursor;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &cursor);
    screen.cursor_row = cursor.row + 1;
    screen.cursor_col = cursor.col + 1;
    screen.cursor_visible = cursor_visible_;
    return screen;
  }

 private:
  static int on_termprop(VTermProp prop, VTermValue* value, void* user) {
    if (prop == VTERM_PROP_CURSORVISIBLE)
      static_cast<Terminal*>(user)->cursor_visible_ = value->boolean != 0;
    return 1;
  }

  ScreenCell cell_at(int row, int col) const {
    VTermScreenCell raw{};
    vterm_screen_get_cell(screen_, VTermPos{row, col}, &raw);
    ScreenCell cell;
    // libvterm marks the column a double-width glyph covers with (uint32_t)-1.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && raw.chars[i] != 0 &&
                    raw.chars[i] != static_cast<uint32_t>(-1);
         ++i)
      cell.chars += static_cast<char32_t>(raw.chars[i]);
    cell.ansi_fg = cell_colour(raw.fg, VTERM_COLOR_IS_DEFAULT_FG(&raw.fg));
    cell.ansi_bg = cell_colour(raw.bg, VTERM_COLOR_IS_DEFAULT_BG(&raw.bg));
    cell.fg = pc_colour(cell.ansi_fg, 7);
    cell.bg = pc_colour(cell.ansi_bg, 0);
    cell.width = raw.width;
    cell.blink = raw.attrs.blink;
    cell.bold = raw.attrs.bold;
    cell.reverse = raw.attrs.reverse;
    return cell;
  }

  int rows_;
  int cols_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermScreenCallbacks callbacks_{};
  bool cursor_visible_ = true;
};

LaunchOptions launch_options(const PtyOptions& options) {
  LaunchOptions launch;
  launch.argv = options.argv;
  launch.env = options.env;
  launch.cwd = options.cwd;
  launch.on_terminal = true;
  launch.rows = options.rows;
  launch.cols = options.cols;
  return launch;
}

// Good for a single run, since run() moves the result out. It keeps only a reference to the
// options, which must outlive it.
class Session {
 public:
  // Members are initialised in the order they are declared: the emulator exists before the child
  // starts, and the clocks are read after the launch, so the timeout does not include it.
  explicit Session(const PtyOptions& options)
      : options_(options),
        terminal_(options.rows, options.cols),
        child_(launch_options(options)),
        started_(Clock::now()),
        deadline_(Clock::now() + seconds(options.timeout_seconds)),
        last_output_(Clock::now()) {}

  PtyRun run() {
    while (!child_.reaped() && !timed_out()) step();
    drain();
    run_.exit_status = child_.exit_status();
    // Assigns only the Screen part of the result and leaves raw_output and the other fields as
    // they are.
    static_cast<Screen&>(run_) = terminal_.snapshot();
    // A program that ended before it settled reports its final screen as the settled one.
    if (!settled_) run_.settled = run_;
    return std::move(run_);
  }

 private:
  void step() {
    if (child_.wait(false)) return;
    resize_when_due();
    // Settling needs both the awaited text and a quiet spell, so a program that keeps writing puts
    // it off.
    if (!settled_ && awaited_output_seen() && Clock::now() - last_output_ >= seconds(options_.settle_seconds))
      settle();
    pump(kPollMillis);
  }

  void resize_when_due() {
    if (resized_ == options_.resizes.size()) return;
    const PtyOptions::Resize& next = options_.resizes[resized_];
    if (Clock::now() - started_ < seconds(next.after_seconds)) return;
    read_output();  // what came before the change counts as before it
    run_.output_at_resize.push_back(run_.raw_output.size());
    // The emulator changes size before the ioctl tells the program, so whatever is redrawn in
    // answer lands on a grid of the new size.
    terminal_.resize(next.rows, next.cols);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(next.rows);
    size.ws_col = static_cast<unsigned short>(next.cols);
    ioctl(child_.terminal(), TIOCSWINSZ, &size);
    ++resized_;
  }

  // More than a test: once the deadline has passed it kills and reaps the child, so that run() can
  // go on to drain().
  bool timed_out() {
    if (Clock::now() < deadline_) return false;
    run_.timed_out = true;
    child_.kill_all();
    child_.wait(true);
    return true;
  }

  bool awaited_output_seen() const {
    return options_.settle_after.empty() || run_.raw_output.find(options_.settle_after) != std::string::npos;
  }

  void settle() {
    settled_ = true;
    run_.settled = terminal_.snapshot();
    if (options_.while_running) options_.while_running(child_.pid());
  }

  // Reads what is left once the child is gone. The pty reports EIO once it
  // has been hung up or closed; anything still holding it after a quiet spell
  // is a stray descendant, killed so the run can end.
  void drain() {
    const Clock::time_point start = Clock::now();
    // After a timeout the deadline is already past, so draining still gets 500 ms from now. The
    // quiet spell likewise counts from the later of the start and the last output; otherwise a
    // program silent for a second before its exit would get no draining at all.
    const Clock::time_point give_up = std::max(deadline_, start + kDrainQuiet);
    while (!eof_ && Clock::now() < give_up &&
           Clock::now() - std::max(start, last_output_) < kDrainQuiet)
      pump(kPollMillis);
    if (!eof_) child_.kill_all();
  }

  void pump(int timeout_millis) {
    // With the terminal gone there is nothing to poll, but the wait remains, so that step() does
    // not spin until the child exits.
    if (eof_) {
      poll(nullptr, 0, timeout_millis);
      return;
    }
    pollfd fd{child_.terminal(), POLLIN, 0};
    // Asked for only while input is left: a terminal is nearly always writable, and poll would
    // otherwise return at once each time.
    if (settled_ && typed_ < options_.input.size()) fd.events |= POLLOUT;
    if (poll(&fd, 1, timeout_millis) <= 0) return;
    if (fd.revents & (POLLIN | POLLHUP | POLLERR)) read_output();
    if (fd.revents & POLLOUT) type_input();
  }

  void read_output() {
    char buffer[4096];
    for (;;) {
      ssize_t n = read(child_.terminal(), buffer, sizeof buffer);
      if (n > 0) {
        run_.raw_output.append(buffer, static_cast<size_t>(n));
        terminal_.feed(buffer, static_cast<size_t>(n));
        last_output_ = Clock::now();
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        // EAGAIN means that all waiting output has been read and more may come. A return of 0 or
        // another error, such as EIO, ends reading for good.
        if (n == 0 || errno != EAGAIN) eof_ = true;
        return;
      }
    }
  }

  // A write may take only part of the input, and typed_ remembers how far it got. EAGAIN and EINTR
  // leave the rest for a later pump; another error gives it up by marking it all as typed.
  void type_input() {
    const std::string& input = options_.input;
    ssize_t n = write(child_.terminal(), input.data() + typed_, input.size() - typed_);
    if (n > 0)
      typed_ += static_cast<size_t>(n);
    else if (n < 0 && errno != EAGAIN && errno != EINTR)
      typed_ = input.size();
  }

  const PtyOptions& options_;
  Terminal terminal_;
  Launched child_;
  Clock::time_point started_;
  Clock::time_point deadline_;
  Clock::time_point last_output_;
  PtyRun run_;
  bool settled_ = false;
  bool eof_ = false;
  size_t typed_ = 0;
  size_t resized_ = 0;
};

}  // namespace

ScreenCell Screen::cell(int row, int col) const { return cells[index_of(*this, row, col)]; }

// Cells never written read as blanks, and trailing blanks are cut. In an empty row the search
// gives npos, npos + 1 is 0, and the whole text is erased.
std::string Screen::row_text(int row) const {
  std::string text;
  for (int col = 1; col <= cols; ++col) {
    const ScreenCell& here = cells[index_of(*this, row, col)];
    if (here.width == 0) continue;
    text += here.chars.empty() ? " " : utf8(here.chars);
  }
  return text.erase(text.find_last_not_of(' ') + 1);
}

// Goes by columns and keeps trailing blanks, so padding can be checked. A range past the right
// edge throws.
std::string Screen::cells_text(int row, int col, int count) const {
  std::string text;
  for (int i = 0; i < count; ++i) {
    const ScreenCell& here = cells[index_of(*this, row, col + i)];
    text += here.chars.empty() ? " " : utf8(here.chars);
  }
  return text;
}

std::string describe_cell(const ScreenCell& cell) {
  return "\"" + utf8(cell.chars) + "\" " + attribute_text(cell);
}

std::string describe_row(const Screen& screen, int row) {
  std::string text = "row " + std::to_string(row) + ": \"" + screen.row_text(row) + "\"\n";
  int start = 1;
  // Runs one column past the edge so that the last group is closed too. With another background in
  // columns 23 to 56 of 80, the groups are 1-22, 23-56 and 57-80.
  for (int col = 2; col <= screen.cols + 1; ++col) {
    if (col <= screen.cols && same_attributes(screen.cell(row, col), screen.cell(row, start)))
      continue;
    text += "  cols " + std::to_string(start) + "-" + std::to_string(col - 1) + ": " +
            attribute_text(screen.cell(row, start)) + "\n";
    start = col;
  }
  return text;
}

PtyRun run_on_pty(const PtyOptions& options) { return Session(options).run(); }

}  // namespace kestrel::test
