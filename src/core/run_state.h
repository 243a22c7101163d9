// The run-wide values the steps work on, in parts: the services a run uses,
// the place for messages, the tray being worked, the trap's own state. There
// is one RunState per run.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "pc/channels.h"
#include "pc/command_runner.h"
#include "pc/drives.h"
#include "host/file_lock.h"
#include "pc/screen.h"

namespace kestrel {

struct RunState;
// A trap receives the failures of the operations it covers.
using Trap = void (*)(RunState&);

// The file channels, each with one fixed use for the whole run. Channels
// only read, or probe; the state file is written whole, through no channel
// (host/atomic_file.h), though the state file's trap still closes the tray
// channel before it creates one, and the tray file is opened again after.
enum Channel : int {
  kConfigChannel = 1,       // KESTREL.CFG, and the scratch listing at the start
  kTrayChannel = 2,         // the slide tray file
  kStateChannel = 3,        // the tray state file, read
  kDestinationChannel = 4,  // the destination during its sharing probe
};

// Which DOS path of a place the text form of a failure also names as the
// host path it leads to: the file, when the whole file is at fault (no line,
// no piece); the piece, when it is a path (a tray file, a folder, a
// destination); or the piece as a slide in the tray's folder.
enum class HostPathOf : unsigned char { kFile, kPiece, kSlide };

// Where the run stands, as far as it knows: the file (a DOS path, as the
// files name it), the line of it (0 for none) and the piece of text at fault
// (empty for none). Each step records it as it goes and clears it with the
// default message; the text form of a failure message carries it.
// Every field has its initialiser, so a place written as {file, line} needs
// no more; restore_default_message clears each field in its room.
struct Whereabouts {
  std::string file{};
  int line = 0;
  std::string piece{};
  HostPathOf host_path_of = HostPathOf::kFile;
  // What else the user should know of the place ("a tab counts as one
  // column: ..."), or empty.
  std::string hint{};
};

// The services the steps use: the emulated PC's drives, file channels and
// screen, and the command runner.
struct Services {
  Services(Drives& d, Channels& c, Screen& s, CommandRunner& r) : drives(d), channels(c), screen(s), commands(r) {}

  Drives& drives;
  Channels& channels;
  Screen& screen;
  CommandRunner& commands;
  // The random draw in [0, 1); empty for the generator seeded from the time
  // of day. Tests set it to choose a slide.
  std::function<double()> draw_uniform;
};

// The place for messages: the message a failure now would show, and where
// the run stands.
struct Messages {
  // One of the texts of core/messages.h, which last as long as the program.
  std::string_view error_message;
  Whereabouts where;
};

// The tray being worked: its line of KESTREL.CFG, what its tray file and
// state file said, and the slide chosen.
struct TrayWork {
  int16_t tray_index = 0;
  std::string config_line;
  std::string order_keyword;
  std::string tray_path;
  std::string tray_directory;
  std::string tray_file_name;
  std::string destination;
  std::string last_tray_slide;
  int16_t slide_count = 0;
  std::string state_file_path;
  // The state file's status as the open of its name alone found it, no link
  // followed; none where it was opened another way.
  std::optional<FileStatus> state_file_opened;
  std::string previous_slide;
  std::string chosen_slide;
  std::string slide_description;
};

// The trap protocol's own state (core/error_trap.h).
struct TrapState {
  Trap active_trap = nullptr;
  bool handling = false;  // a trap is handling a failure; a further one reaches none
  // What a local trap's handling does, in plain words ("creating the state
  // file C:\TRAYS\T.DAT"), for the unhandled-failure report.
  std::string trap_task;
  int state_file_creations = 0;  // by the state file's trap, for one open
};

// A run: its parts, and what holds for all its trays. A function that
// touches one part takes that part (note_place takes the Messages,
// copy_command the TrayWork); a step that works a tray with the services
// and reports through the messages takes the whole run.
struct RunState : Services, Messages, TrayWork, TrapState {
  RunState(Drives& d, Channels& c, Screen& s, CommandRunner& r) : Services(d, c, s, r), tray_turn(d.files()) {}

  std::string home_directory;
  int16_t tray_count = 0;
  // The KESTREL.CFG the run reads its trays from, as its opening found it,
  // where the host tells.
  std::optional<FileId> configuration_file;
  // How long a wait for a file held by another program or run may last
  // (--wait-limit); none: as long as the hold.
  std::optional<std::chrono::milliseconds> wait_limit;
  // When the wait under way began, in the file system's clock; none between waits.
  std::optional<int64_t> waiting_since_ns;
  // This run's turn at the tray being processed, against overlapping runs.
  FileLock tray_turn;
  // A tray file could not be locked at all, and the run has said so.
  bool told_no_lock = false;
  // Set while --check or --status goes through the trays: a failure that a
  // step detects itself is thrown like any other, for the caller to report,
  // instead of ending the run on the error screen.
  bool surveying = false;
};

}  // namespace kestrel
