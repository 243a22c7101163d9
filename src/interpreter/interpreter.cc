// One command line from start to end: redirections first, then the command.
#include "interpreter/interpreter.h"

#include <memory>

#include "host/atomic_file.h"
#include "interpreter/builtins.h"
#include "interpreter/parse.h"
#include "host/failure.h"

namespace kestrel::command {

namespace {

using Replacement = std::unique_ptr<AtomicReplacement>;

// The files a command line's redirections opened, held until it ends.
struct Opened {
  OpenFile input;
  OpenFile output;
  Replacement whole;

  // Ends the output redirected so far; a whole file takes its place, unless
  // a write to it failed: a listing cut short by a full disk (or an empty
  // one) is no listing, and the file it would replace stays as it was.
  void end_output(Session& s) {
    s.output = nullptr;
    s.discard_output = false;
    output.close();
    if (whole && s.output_failure.ok()) whole->commit(AtomicReplacement::Durability::kVisibleOnly);
    whole.reset();  // without the commit, the temporary file goes
  }
};

bool is_file_or_missing(FileSystem& files, const std::string& host) {
  FileStatus st;
  return !files.status(host, &st).ok() || st.type == FileType::kFile;
}

bool is_link(FileSystem& files, const std::string& host) {
  std::string target;
  return files.read_link(host, &target).ok();
}

// A built-in command's output to a file is written beside it and takes its
// place once the command is done, so a reader (another run reading its
// listing) never finds the file half written. A symbolic link at the name is
// replaced itself, never followed: a link named ~DIR.TMP cannot turn the
// listing on a file elsewhere. A program writes to the file itself.
void redirect_whole(Session& s, const std::string& host, Opened& opened) {
  s.drives.check_path(folder_of(host));  // the link itself is replaced, so only its folder counts
  require_replaceable(s.drives, "open", host, Links::kReplace);
  opened.end_output(s);
  opened.whole =
      std::make_unique<AtomicReplacement>(host, s.drives.files(), Links::kReplace, &s.drives.swept_folders());
  s.output = &opened.whole->file();
}

void redirect(Session& s, const Redirection& r, bool whole, Opened& opened) {
  if (r.target.empty()) fail("Syntax error");
  bool input = r.kind == Redirection::kInput;
  bool null = names_null_device(r.target);
  std::string host = null ? std::string(kNullDevice) : input ? s.drives.host_path(r.target)
                                                             : s.drives.host_path_for_writing(r.target);
  if (whole && r.kind == Redirection::kOutput && !null &&
      (is_link(s.drives.files(), host) || is_file_or_missing(s.drives.files(), host)))
    return redirect_whole(s, host, opened);
  // What a built-in writes to the null device is thrown away as it would
  // be there, without the calls that open, write and close the device.
  if (whole && !input && null) {
    opened.end_output(s);
    s.discard_output = true;
    return;
  }
  // Through a link at the name only as the link rule allows.
  if (!null) s.drives.check_path(host);
  StreamMode mode = input ? StreamMode::kInput : r.kind == Redirection::kAppend ? StreamMode::kAppend
                                                                              : StreamMode::kOutput;
  OpenFile file;
  if (Status status = open_stream(s.drives.files(), host, mode, &file); !status.ok()) {
    if (input) fail("open", host, status);
    fail_making("open", host, status);
  }
  if (input) {
    opened.input = std::move(file);
    s.input = &opened.input;
    return;
  }
  opened.end_output(s);
  opened.output = std::move(file);
  s.output = &opened.output;
}

}  // namespace

int interpret(std::string_view line, Drives& drives, const Environment& env, Console& console,
              ProgramSearch* programs) {
  // A command line is a C string; nothing after a NUL byte can be meant.
  line = line.substr(0, line.find('\0'));
  CommandLine command = parse_command_line(line);
  Session s{drives, env, console};
  s.programs = programs;
  Opened opened;
  int status = 0;
  try {
    Builtin builtin = command.words.empty() ? nullptr : find_builtin(command.words[0]);
    bool whole = builtin || command.words.empty();
    for (const auto& r : command.redirections) redirect(s, r, whole, opened);
    // The words after the first are the arguments, in the words' own room.
    bool named = !command.words.empty();
    std::string name;
    if (named) {
      name = std::move(command.words.front());
      command.words.erase(command.words.begin());
    }
    const Arguments& args = command.words;
    if (builtin)
      status = builtin(s, args);
    else if (named)
      status = run_program(s, name, args);
  } catch (const std::exception& failure) {
    s.say(message_for(failure));
    status = 1;
  }
  try {
    opened.end_output(s);
  } catch (const std::exception&) {
    return 1;
  }
  // Told where the output would have gone had it not been redirected, as
  // the PC's interpreter tells of a full disk.
  if (!s.output_failure.ok()) {
    s.say(message_for(Failure("write", s.output_failure)));
    return 1;
  }
  return status;
}

}  // namespace kestrel::command
