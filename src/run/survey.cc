#include "run/survey.h"

#include <algorithm>
#include <cstdlib>

#include "config/configuration_file.h"
#include "config/slide_tray_file.h"
#include "core/error_trap.h"
#include "core/messages.h"
#include "pc/drives.h"
#include "host/failure.h"
#include "host/file_system.h"
#include "host/spawn.h"
#include "pc/letter_case.h"
#include "pc/matched_entries.h"

namespace kestrel {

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

bool start_survey(RunState& s, const Report& report) {
  s.surveying = true;
  restore_default_message(s);
  bool home_known = attempt(s, report, [&] {
    s.error_message = messages::kHomeDirectory;
    // A run learns the home directory from the interpreter's listing, which
    // it writes into the home folder: both must be possible.
    std::string program;
    if (Status status = s.commands.interpreter_status(&program); !status.ok()) {
      // COMSPEC names it as a DOS path; the bundled one has only its host path.
      const char* comspec = std::getenv("COMSPEC");
      bool named = comspec && *comspec && !is_system_interpreter(comspec);
      note_place(s, named ? comspec : program, 0, status.text());
      fail("the interpreter cannot be started");
    }
    std::optional<std::string> here = s.drives.current_directory(s.drives.current_drive());
    if (!here) fail("the folder is on no drive of the drive table");
    std::string host = s.drives.host_path(*here);
    if (Status status = s.drives.files().check_writable(host, true); !status.ok()) {
      note_place(s, *here, 0, status.text());
      fail("the home folder cannot be written");
    }
    s.home_directory = upper_case(*here);
    restore_default_message(s);
  });
  return home_known && attempt(s, report, [&] {
           open_configuration_file(s);
           count_trays(s);
           open_configuration_file(s);
         });
}

void end_tray_survey(RunState& s) {
  s.channels.close(kTrayChannel);
  s.channels.close(kStateChannel);
  if (!s.home_directory.empty()) {
    try {
      s.drives.change_directory(s.home_directory);
    } catch (const Failure&) {
      // The next tray's own steps meet this again and report it.
    }
  }
  restore_default_message(s);
}

bool survey_trays(RunState& s, const Report& report, const std::function<void(const Report&)>& survey_tray) {
  bool reported = false;
  Report noting = [&](const std::string& line) {
    reported = true;
    report(line);
  };
  if (!start_survey(s, noting)) return false;
  for (int index = 1; index <= s.tray_count; ++index) {
    s.tray_index = static_cast<int16_t>(index);
    attempt(s, noting, [&] { survey_tray(noting); });
    end_tray_survey(s);
  }
  s.channels.close_all();
  return !reported;
}

std::vector<std::string> survey_slides(RunState& s, const Report& report, bool look_up) {
  note_place(s, s.tray_path, 1);
  s.channels.read_line(kTrayChannel);
  restore_default_message(s);
  std::vector<std::string> names;
  // Where the destination leads, resolved in the home directory as the run
  // does, to tell a slide it would overwrite.
  FilePlace destination;
  if (look_up && !s.destination.empty()) {
    try {
      destination = place_of(s.drives.files(), s.drives.host_path(s.destination));
    } catch (const Failure&) {
      // A path no file has.
    }
  }
  if (look_up && !attempt(s, report, [&] {
        s.error_message = messages::kTrayPath;
        note_tray_line_place(s, s.tray_directory, HostPathOf::kPiece);
        s.drives.change_directory(folder_to_enter(s.tray_directory));
        restore_default_message(s);
      }))
    look_up = false;
  int line = 1;
  while (!s.channels.at_end(kTrayChannel)) {
    std::string text = s.channels.read_line(kTrayChannel);
    ++line;
    std::string name;
    if (!attempt(s, report, [&] {
          s.error_message = messages::kSlideName;
          note_place(s, s.tray_path, line, text);
          name = split_slide_line(text).name;
        }))
      continue;
    names.push_back(name);
    if (look_up) {
      attempt(s, report, [&] {
        s.error_message = messages::kSlideNotFound;
        note_place(s, s.tray_path, line, name, HostPathOf::kSlide);
        MatchedEntries found = match_entries(s.drives, name);
        if (found.names.empty()) fail("no such slide");
        restore_default_message(s);
        if (!destination.exists) return;
        for (const auto& entry : found.names)
          if (place_of(s.drives.files(), path_in(found.host_dir, entry)) == destination) refuse_own_destination(s);
      });
    }
  }
  restore_default_message(s);
  if (look_up && line == 1) {
    s.error_message = messages::kSlideNotFound;
    note_place(s, s.tray_path, 2);
    report(message_line(s));
  } else if (look_up && line == 2) {
    s.error_message = messages::kTooFewSlides;
    note_place(s, s.tray_path);
    report(message_line(s));
  }
  restore_default_message(s);
  return names;
}

std::string next_linear_slide(const std::vector<std::string>& slides, const std::string& previous) {
  if (slides.empty()) return "";
  if (previous.empty() || previous == " ") return slides.front();
  auto match = std::find(slides.begin(), slides.end(), previous);
  if (match == slides.end()) return "";
  return ++match == slides.end() ? slides.front() : *match;
}

}  // namespace kestrel
