// The trap protocol: which trap is active, and the handing of a failure to it.
#include "core/error_trap.h"

#include <optional>
#include <string>

#include "core/messages.h"
#include "core/text_line.h"
#include "pc/letter_case.h"

namespace kestrel {

void install_trap(TrapState& traps, Trap trap) { traps.active_trap = trap; }

namespace {

// Into the string already kept, whose storage a text that needs no cut
// reuses: the slide check and the linear search note a place for each line.
void keep_bounded(std::string& kept, std::string_view text) {
  if (text.empty())
    kept.clear();  // most places have no piece
  else if (text.size() <= kMostShownCharacters)
    kept.assign(text);
  else
    kept = bounded_piece(text);
}

}  // namespace

void note_place(Messages& m, std::string_view file, int line, std::string_view piece, HostPathOf host_path_of) {
  // Compared first: the slide check notes the same file three times for
  // each of a tray's slides, and a copy costs three times a comparison.
  // What no host path is made of is kept only as far as a message shows
  // it: a line may be megabytes long. A path the message turns into its
  // host path is kept whole.
  bool file_is_path = host_path_of == HostPathOf::kFile && line == 0 && piece.empty();
  if (m.where.file != file) {
    if (file_is_path)
      m.where.file = file;
    else
      keep_bounded(m.where.file, file);
  }
  m.where.line = line;
  if (host_path_of == HostPathOf::kFile)
    keep_bounded(m.where.piece, piece);
  else
    m.where.piece = piece;
  m.where.host_path_of = host_path_of;
  if (!m.where.hint.empty()) m.where.hint.clear();
}

namespace {

// `path` as the run reads it, from the home folder: a path without a drive
// or without a leading backslash is made whole from the home folder, so
// that it means the same wherever the run stands when it fails.
std::string from_home(const RunState& s, std::string_view path) {
  const std::string& home = s.home_directory;
  if (home.size() < 2 || home[1] != ':') return std::string(path);
  bool has_drive = path.size() >= 2 && path[1] == ':';
  if (has_drive && upper_case(path[0]) != upper_case(home[0])) return std::string(path);
  if (has_drive) path.remove_prefix(2);
  if (!path.empty() && (path[0] == '\\' || path[0] == '/')) return home.substr(0, 2) + std::string(path);
  if (has_drive && path.empty()) return home;
  return home + (home.back() == '\\' ? "" : "\\") + std::string(path);
}

// The DOS path of the place whose host path the message names, or nothing.
std::optional<std::string> place_path(const RunState& s) {
  const Whereabouts& w = s.where;
  switch (w.host_path_of) {
    case HostPathOf::kFile:
      if (w.line > 0 || !w.piece.empty() || w.file.empty()) return std::nullopt;
      return from_home(s, w.file);
    case HostPathOf::kPiece:
      if (w.piece.empty()) return std::nullopt;
      return from_home(s, w.piece);
    case HostPathOf::kSlide:
      if (w.piece.empty()) return std::nullopt;
      return from_home(s, s.tray_directory + "\\" + w.piece);
  }
  return std::nullopt;
}

// ", host path /home/me/slides/trays/RED.PPM", or "" where the place names no
// DOS path or its drive is none of the table's.
std::string host_path_text(const RunState& s) {
  std::optional<std::string> dos = place_path(s);
  if (!dos) return {};
  try {
    return ", host path " + bounded_piece(s.drives.host_path(*dos));
  } catch (const Failure&) {
    return {};
  }
}

}  // namespace

// The place's texts keep their room for the next place noted.
void restore_default_message(Messages& m) {
  m.error_message = messages::kDefault;
  m.where.file.clear();
  m.where.line = 0;
  m.where.piece.clear();
  m.where.host_path_of = HostPathOf::kFile;
  m.where.hint.clear();
}

std::string message_line(const RunState& s) {
  std::string_view text = s.error_message;
  size_t first = text.find_first_not_of(' ');
  size_t last = text.find_last_not_of(' ');
  std::string line = first == std::string_view::npos ? std::string() : std::string(text.substr(first, last - first + 1));
  const Whereabouts& w = s.where;
  if (w.file.empty() && w.piece.empty()) return line;
  // A line of a file may be megabytes long: the message shows its start.
  // Each piece is appended on its own: a literal + a temporary string sets
  // off gcc 12's false -Wrestrict warning inside libstdc++ at -O3.
  line += " (";
  line += bounded_piece(w.file);
  if (w.line > 0) {
    line += ':';
    line += std::to_string(w.line);
  }
  if (!w.piece.empty()) {
    if (!w.file.empty()) line += ": ";
    line += bounded_piece(w.piece);
  }
  line += host_path_text(s);
  if (!w.hint.empty()) {
    line += "; ";
    line += bounded_piece(w.hint);
  }
  line += ')';
  return line;
}

bool attempt(RunState& s, const Report& report, const std::function<void()>& step) {
  try {
    step();
    return true;
  } catch (const Failure&) {
    report(message_line(s));
    restore_default_message(s);
    return false;
  }
}

void default_trap(RunState& s) {
  show_error_screen(s);
  end_run(s, kExitErrorScreen);
}

void fail_with_message(RunState& s, std::string_view message) {
  s.error_message = message;
  if (s.surveying) fail("refused by the step");
  default_trap(s);
}

void close_run(RunState& s) {
  // A failure while the files are closed reaches no trap.
  s.handling = true;
  try {
    s.channels.close_all();
  } catch (const Failure& failure) {
    report_unhandled(s, failure, "closing the files at the end of the run");
  }
  s.screen.release_terminal();
}

void end_run(RunState& s, int status) {
  close_run(s);
  throw RunEnded{status};
}

void deliver_failure(RunState& s, const Failure& failure) {
  if (s.handling || !s.active_trap) report_unhandled(s, failure, s.trap_task);
  handle_in_trap(s, failure);
  // Only local traps return; a failure outside their covered operation has
  // nothing to retry, so it ends the run as the default trap would.
  default_trap(s);
}

void handle_in_trap(RunState& s, const Failure& failure) {
  if (s.handling) report_unhandled(s, failure, s.trap_task);
  s.handling = true;
  // The handling may change what the tray's paths name (a state file made,
  // the user's fix awaited), and the operation runs again after it.
  s.drives.forget_resolved();
  try {
    s.active_trap(s);
  } catch (const Failure& again) {
    report_unhandled(s, again, s.trap_task);
  }
  s.drives.forget_resolved();
  s.handling = false;
}

}  // namespace kestrel
