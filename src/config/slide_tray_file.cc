// Slide tray files: the destination line is read and tested, then every
// slide line is split and its slide looked up in the tray's folder through a
// file listing drawn cyan on cyan, and the run returns to the home directory.
#include "config/slide_tray_file.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

#include "config/configuration_file.h"
#include "core/error_trap.h"
#include "core/messages.h"
#include "host/failure.h"
#include "pc/letter_case.h"
#include "pc/listing.h"

namespace kestrel {

namespace {

void return_home(RunState& s) {
  // An empty path would leave the tray folder current instead.
  if (s.home_directory.empty()) fail("no home directory to return to");
  s.drives.change_directory(s.home_directory);
}

}  // namespace

// The tray's slides are later copied from the directory, a backslash and the
// name, so an empty directory or a bare drive is the root.
std::string folder_to_enter(const std::string& tray_directory) {
  bool bare_drive = tray_directory.size() == 2 && tray_directory[1] == ':';
  if (tray_directory.empty() || bare_drive) return tray_directory + '\\';
  return tray_directory;
}

namespace {

// The length of `line` up to and with its last comma, or 0. Eight bytes at a
// time from the end, the last comma among them told by its bit, then byte by
// byte over the fewer than eight left at the start: a plain loop took a
// tenth of the time a tray of 32,000 slides costs a run, and rfind twice
// that.
size_t through_last_comma(std::string_view line) {
  constexpr uint64_t kHighs = 0x8080808080808080u, kCommas = 0x0101010101010101u * ',';
  size_t after = line.size();
  for (; after >= 8; after -= 8) {
    uint64_t word;
    std::memcpy(&word, line.data() + after - 8, 8);
    uint64_t x = word ^ kCommas;  // a zero byte where a comma was
    // The high bit of each byte that is zero, and of no other: a byte's
    // low seven bits added to 7Fh carry into its own high bit only.
    uint64_t commas = ~(((x & ~kHighs) + ~kHighs) | x | ~kHighs);
    if (commas == 0) continue;
    // The bytes are in memory order, so the highest bit is the last comma.
    // (Only on a little-endian machine: on others, the byte loop below.)
    if constexpr (std::endian::native == std::endian::little)
      return after - 8 + static_cast<size_t>(63 - std::countl_zero(commas)) / 8 + 1;
    break;
  }
  while (after > 0 && line[after - 1] != ',') --after;
  return after;
}

}  // namespace

std::optional<SlideLine> slide_line_parts(std::string_view line) {
  size_t after = through_last_comma(line);
  if (after == 0) return std::nullopt;
  return SlideLine{line.substr(0, after - 1), line.substr(after)};
}

SlideLine split_slide_line(std::string_view line) {
  if (auto parts = slide_line_parts(line)) return *parts;
  fail("slide line without a comma");
}

void open_tray_file(RunState& s) {
  s.error_message = messages::kOpenTrayFile;
  note_tray_line_place(s, s.tray_path, HostPathOf::kPiece);
  // The first opening after the turn was taken reads the open file the lock
  // was taken on.
  s.channels.open_for_reading(kTrayChannel, s.tray_path, s.tray_turn.take_unread());
  restore_default_message(s);
}

void read_destination(RunState& s) {
  s.error_message = messages::kReadDestination;
  note_place(s, s.tray_path, 1);
  // Read and upper-cased in the room the last tray's line left, unless
  // that was a long one: a line may be megabytes long.
  thread_local std::string line;
  if (line.capacity() > 4096) std::string().swap(line);
  s.channels.read_line(kTrayChannel, line);
  for (char& c : line) c = upper_case(c);
  if (!line.starts_with(kDestinationKeyword)) fail_with_message(s, messages::kBadDestination);
  s.destination.assign(line, kDestinationKeyword.size());
  s.channels.close(kTrayChannel);
  restore_default_message(s);
}

namespace {

// The destination as the slides are compared with it, found before the
// slide check leaves the home directory, against which a relative
// destination is resolved.
struct Destination {
  FilePlace place;
  // The name of its own entry, links followed, and whether it has other
  // names (hard links) as well.
  std::string name;
  bool one_name = false;
};

Destination destination_of(RunState& s) {
  Destination destination;
  try {
    std::string host = s.drives.host_path(s.destination);
    FileStatus status;
    destination.place = s.drives.place_of(host, &status);
    std::string end;
    if (destination.place.exists && s.drives.follow_links(host, &end)) {
      destination.name = name_of(end);
      destination.one_name = status.links == 1;
    }
  } catch (const Failure&) {
    destination = {};  // a path no file has; the probe refuses it
  }
  return destination;
}

// A slide the destination leads to would be lost to the copy. Only a
// destination that exists can be a slide, so only then is each looked at.
// A file of one name is reached only through its own entry or a link, so a
// slide that is no link and has another name is not it: no status is made
// of it, which for a tray of 20,000 slides would be 20,000 calls.
void refuse_destination_among(RunState& s, const Destination& destination, const MatchedEntries& slides) {
  if (!destination.place.exists) return;
  for (const auto& name : slides.names) {
    bool may_be = !destination.one_name || equal_ignoring_case(name, destination.name) ||
                  s.drives.may_be_link(slides.folder, name);
    if (may_be && s.drives.place_of(path_in(slides.host_dir, name)) == destination.place)
      refuse_own_destination(s);
  }
}

}  // namespace

void refuse_own_destination(RunState& s) {
  note_place(s, s.tray_path, 1, s.destination, HostPathOf::kPiece);  // the destination line names it
  fail_with_message(s, messages::kUpdateDestination);
}

namespace {

// Keeps the name of the slide line `text` in last_tray_slide, or there the
// whole line as read, to show, when it does not split. `text` may be a view
// of last_tray_slide itself.
void keep_slide_name(RunState& s, std::string_view text) {
  auto parts = slide_line_parts(text);
  std::string_view kept = parts ? parts->name : text;
  // Where `text` is not last_tray_slide's, it lies in the reader's buffer.
  // A tray's names are mostly of one length, so the name's room is resized
  // (mostly not at all) and written over: an assignment cost twice as much.
  bool in_place = text.data() == s.last_tray_slide.data();
  s.last_tray_slide.resize(kept.size());
  if (!in_place) std::memcpy(s.last_tray_slide.data(), kept.data(), kept.size());
  if (!parts) split_slide_line(s.last_tray_slide);  // which fails
}

// The slide after this one, where the tray file's buffer holds its line,
// is looked up ahead in `folder`: the lookups go to the folder's names in an
// order unrelated to the tray's, and each waited on memory. The name is
// taken to end at the line's first comma, as it mostly does; where it does
// not, the lookup ahead is only wasted.
void expect_next_slide(RunState& s, Drives::Folder folder) {
  std::string_view ahead = s.channels.buffered(kTrayChannel);
  if (ahead.empty() || !folder) return;
  const void* comma = std::memchr(ahead.data(), ',', std::min<size_t>(ahead.size(), 64));
  if (comma) s.drives.expect_lookup(folder, ahead.substr(0, static_cast<const char*>(comma) - ahead.data()));
}

enum class SlidePart { kReading, kSplitting, kLookingUp };

// The place of a slide line's part: while it is read, the line; while it is
// split, the line as read; while its slide is looked up, the slide's name.
void note_slide_place(RunState& s, int line, SlidePart part) {
  switch (part) {
    case SlidePart::kReading:
      return note_place(s, s.tray_path, line);
    case SlidePart::kSplitting:
      return note_place(s, s.tray_path, line, s.last_tray_slide);
    case SlidePart::kLookingUp:
      return note_place(s, s.tray_path, line, s.last_tray_slide, HostPathOf::kSlide);
  }
}

// Runs one part of the slide check: in a run as it is, its failure ending
// the run; in a survey, a failure is reported and the check goes on.
template <class Part>
bool verdict(RunState& s, SlideSurvey* survey, Part&& part) {
  if (!survey) {
    part();
    return true;
  }
  return attempt(s, survey->problems, part);
}

}  // namespace

void check_slides(RunState& s, SlideSurvey* survey) {
  bool look_up = !survey || survey->look_up;
  Destination destination = look_up && !(survey && s.destination.empty()) ? destination_of(s) : Destination{};
  if (look_up && !verdict(s, survey, [&] {
        s.error_message = messages::kTrayPath;
        note_tray_line_place(s, s.tray_directory, HostPathOf::kPiece);
        s.drives.change_directory(folder_to_enter(s.tray_directory));
      }))
    look_up = false;
  restore_default_message(s);
  s.slide_count = 0;
  note_place(s, s.tray_path, 1);
  s.channels.skip_line(kTrayChannel);
  s.error_message = messages::kSlideNotFound;
  s.screen.set_colours(3, 3);
  // Counted wider than slide_count, so that a tray too long for it is
  // refused rather than wrapped.
  long count = 0;
  // --status only splits the lines: a tray without enough of them is for
  // --check to report.
  bool read_all = !(survey && !survey->look_up && s.channels.at_end(kTrayChannel));
  if (read_all) {
    // The slides are looked up in the tray folder as one reading of it
    // finds them, rather than with a stat and a statfs each.
    Drives::Snapshot snapshot(s.drives);
    FileListing listing;
    do {
      int line = static_cast<int>(count) + 2;
      // The part of the line's check under way, for a survey to go on after
      // its failure; a run's failure goes on to its trap unchanged. (Not a
      // call per part: a tray may have 20,000 lines.)
      SlidePart part = SlidePart::kReading;
      try {
        // The line's place is noted only when one of its parts fails: three
        // notes a line were a fifth of the check's time.
        try {
          // Looked at where the reader holds it, and only the name kept.
          std::string_view text = s.channels.read_line_view(kTrayChannel, s.last_tray_slide);
          part = SlidePart::kSplitting;
          s.error_message = messages::kSlideName;
          keep_slide_name(s, text);
          if (survey) survey->slides.push_back({s.last_tray_slide});
          part = SlidePart::kLookingUp;
          s.error_message = messages::kSlideNotFound;
          if (look_up) {
            expect_next_slide(s, listing.found.folder);  // that of the last slide listed
            s.screen.move_cursor(12, 1);
            list_files(s.screen, s.drives, s.last_tray_slide, listing);
          }
        } catch (...) {
          note_slide_place(s, line, part);
          throw;
        }
        if (look_up) {
          refuse_destination_among(s, destination, listing.found);  // which notes its own place
          if (survey) survey->slides.back().found = true;
        }
      } catch (const Failure&) {
        if (!survey) throw;
        survey->problems(message_line(s));
        s.error_message = messages::kSlideNotFound;
        if (part == SlidePart::kReading) {
          read_all = false;  // no slide line at all
          break;
        }
        if (part == SlidePart::kSplitting) survey->every_line_split = false;
      }
      ++count;
    } while (!s.channels.at_end(kTrayChannel));
    // Where the check ended, for what fails before the next place is noted.
    if (count > 0) note_slide_place(s, static_cast<int>(count) + 1, look_up ? SlidePart::kLookingUp : SlidePart::kSplitting);
  }
  // The name alone is kept, not the storage of a line that may have been long.
  s.last_tray_slide.shrink_to_fit();
  s.screen.set_colours(7, 0);
  restore_default_message(s);
  if (!read_all || count < 2 || count > std::numeric_limits<int16_t>::max()) {
    if (survey) survey->enough_slides = false;
    if (read_all && look_up) verdict(s, survey, [&] {
        note_place(s, s.tray_path);
        fail_with_message(s, messages::kTooFewSlides);
      });
  } else {
    s.slide_count = static_cast<int16_t>(count);
  }
  s.channels.close(kTrayChannel);
  s.error_message = messages::kReturnHome;
  note_place(s, s.home_directory);
  verdict(s, survey, [&] { return_home(s); });
  restore_default_message(s);
}

}  // namespace kestrel
