// Linear order: the slide line after the one the state file names, the first
// one after the last, or the first one when the state file's line is empty or
// a single blank. Names compare byte for byte; the first match wins.
#include "rotation/select_linear.h"

#include <cstdint>
#include <cstring>

#include "core/error_trap.h"
#include "host/failure.h"
#include "core/messages.h"
#include "rotation/chosen_slide.h"

namespace kestrel {

namespace {

// Field by field, which costs a third of moving the whole place three times.
void trade_places(Whereabouts& a, Whereabouts& b) {
  a.file.swap(b.file);
  std::swap(a.line, b.line);
  a.piece.swap(b.piece);
  std::swap(a.host_path_of, b.host_path_of);
  a.hint.swap(b.hint);
}

// Splits the slide line just read into chosen_slide and slide_description;
// `line` counts the tray file's lines read. While a line without a comma is
// split, to fail, the place is that line; the place of the search is kept in
// `aside` meanwhile.
void split_slide_read(RunState& s, int line, Whereabouts& aside) {
  // Only a line that does not split shows its place, so a line that does
  // notes none: that was three quarters of the search's time.
  if (split_chosen_slide_if_any(s)) {
    s.error_message = messages::kNewSlide;
    return;
  }
  trade_places(s.where, aside);
  note_place(s, s.tray_path, line, s.chosen_slide);
  split_chosen_slide(s, s);
  trade_places(s.where, aside);
}

// False, with nothing read, when the tray file has no line left.
bool read_slide_if_any(RunState& s, int& line, Whereabouts& aside) {
  if (!s.channels.read_line_if_any(kTrayChannel, s.chosen_slide)) return false;
  split_slide_read(s, ++line, aside);
  return true;
}

void read_slide(RunState& s, int& line, Whereabouts& aside) {
  if (!read_slide_if_any(s, line, aside)) fail("no slide line left in the tray file");
}

// Whether the last eight bytes of `name` are those of `line` at the same
// place; true for a shorter name. One word compared: the names of a tray
// mostly differ there, and comparing the whole name is a call.
bool ends_alike(std::string_view line, std::string_view name) {
  if (name.size() < 8) return true;
  uint64_t a, b;
  std::memcpy(&a, line.data() + name.size() - 8, sizeof a);
  std::memcpy(&b, name.data() + name.size() - 8, sizeof b);
  return a == b;
}

// Whether `line`, which holds a comma, is the slide line of `name`: its last
// comma follows the name. Asked of each line searched rather than splitting
// it, which took half of the search's time.
bool is_line_of(std::string_view line, std::string_view name) {
  return line.size() > name.size() && line[name.size()] == ',' && ends_alike(line, name) &&
         line.starts_with(name) && line.find(',', name.size() + 1) == std::string_view::npos;
}

bool has_comma(std::string_view line) { return std::memchr(line.data(), ',', line.size()) != nullptr; }

// Reads the lines of the search up to the slide line of `name` into
// chosen_slide unsplit; a line without a comma on the way fails as its
// split does. False when no line is left, with the last line read, if any,
// in chosen_slide; `searched` tells whether there was one. The lines are
// looked at where the reader holds them: copying each was half of the
// search's time.
bool read_searched_lines(RunState& s, std::string_view name, int& line, Whereabouts& aside, bool& searched) {
  int read = 0;
  bool stopped = s.channels.read_lines_until(kTrayChannel, s.chosen_slide, read, [&](std::string_view text) {
    // A comma just after a name as long as the one sought, as in most trays,
    // tells the line has one without a search for it.
    if (text.size() > name.size() && text[name.size()] == ',') return is_line_of(text, name);
    return !has_comma(text);
  });
  line += read;
  searched = read > 0;
  if (stopped && !has_comma(s.chosen_slide)) split_slide_read(s, line, aside);
  return stopped;
}

// The line the search stopped at, split as a split of each line leaves it.
void split_searched_line(RunState& s) {
  split_chosen_slide_if_any(s);
  s.error_message = messages::kNewSlide;
}

void read_slide_after_match(RunState& s, int& line, Whereabouts& aside) {
  if (s.channels.at_end(kTrayChannel)) {
    s.channels.close(kTrayChannel);
    s.channels.open_for_reading(kTrayChannel, s.tray_path);
    s.channels.skip_line(kTrayChannel);
    line = 1;
  }
  read_slide(s, line, aside);
}

}  // namespace

bool find_linear_slide(RunState& s) {
  int line = 1;
  Whereabouts aside;
  if (s.previous_slide.empty() || s.previous_slide == " ") {
    read_slide(s, line, aside);
    return false;
  }
  note_place(s, s.state_file_path, 1, s.previous_slide);
  bool searched = false;
  if (!read_searched_lines(s, s.previous_slide, line, aside, searched)) {
    if (searched) split_searched_line(s);
    fail("the state file names no slide of the tray");
  }
  split_searched_line(s);
  read_slide_after_match(s, line, aside);
  return true;
}

void select_linear(RunState& s) {
  read_previous_slide(s, messages::kNewSlide);
  if (find_linear_slide(s)) print_chosen_slide(s, s);
  s.channels.close(kTrayChannel);
  restore_default_message(s);
}

}  // namespace kestrel
