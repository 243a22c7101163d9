// Slide tray files: line 1 "DESTINATION=" and the destination's path, then
// one slide per line, its file name and description split at the last comma.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error_trap.h"
#include "core/run_state.h"

namespace kestrel {

// The two parts of a slide line, pointing into the line.
struct SlideLine {
  std::string_view name;
  std::string_view description;
};

inline constexpr std::string_view kDestinationKeyword = "DESTINATION=";

// The folder to make current for a tray directory: an empty one (a tray at
// \T.TRY) or a bare drive (C:\T.TRY) means that drive's root.
std::string folder_to_enter(const std::string& tray_directory);

// Cuts a slide line at its last comma; nothing for a line without one.
std::optional<SlideLine> slide_line_parts(std::string_view line);
// The same, where a line without a comma is a failure.
SlideLine split_slide_line(std::string_view line);

// Ends the run with " KESTREL ERROR: Error updating destination file! ": the
// destination is one of the tray's own files, which the copy would destroy.
[[noreturn]] void refuse_own_destination(RunState& s);

void open_tray_file(RunState& s);
void read_destination(RunState& s);

// What --check and --status learn from the slide check. It goes on after a
// problem, reporting each as the run would end with it, and gives back the
// slides' names.
struct SlideSurvey {
  explicit SlideSurvey(Report report) : problems(std::move(report)) {}
  Report problems;
  // False: the lines are split, and nothing is looked up in the tray folder.
  bool look_up = true;
  // The slide lines that could be split, in order: each one's name, and
  // whether it was found in the tray folder (never, unless looked up).
  struct Slide {
    std::string name;
    bool found = false;
  };
  std::vector<Slide> slides;
  bool every_line_split = true;
  // At least two slide lines, and not too many to count.
  bool enough_slides = true;
};

// Each slide line is split and its slide looked up in the tray folder; a
// destination that is one of the slides is refused. In a run (no survey) the
// first problem ends it; then the tray has slide_count slides and the name of
// the last is in last_tray_slide. With a survey, see SlideSurvey.
void check_slides(RunState& s, SlideSurvey* survey = nullptr);

}  // namespace kestrel
