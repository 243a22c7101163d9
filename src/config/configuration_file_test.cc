// Tests of KESTREL.CFG: opening it, counting its trays, and cutting each
// tray line into keyword, path, directory and file name.
#include "config/configuration_file.h"

#include <gtest/gtest.h>

#include <string>

#include "support/run_steps.h"
#include "host/failure.h"
#include "support/fake_run.h"

namespace kestrel {
namespace {

using test::FakeRun;
// The steps under test leave the channels as they are, so tests can see what
// each step closed.
constexpr auto run_steps = [](RunState& s, auto body) { return test::run_steps_keeping_channels(s, body); };

// Builds `count` copies of one valid tray line of 28 bytes: 6 of keyword, 10 blanks, a path of 10,
// then carriage return and line feed. The reservation uses the same 28, so even 65,537 lines,
// 1,835,036 bytes, are appended without the text being moved as it grows.
std::string many_lines(int count) {
  std::string out;
  out.reserve(static_cast<size_t>(count) * 28);
  for (int i = 0; i < count; ++i) out += "LINEAR          C:\\T\\A.TRY\r\n";
  return out;
}

// No KESTREL.CFG is written for this run, and the body holds the opening alone, so the message has
// to come from that step and not from counting or reading.
TEST(OpenConfigurationFile, AMissingFileIsReportedBeforeAnythingIsRead) {
  FakeRun run;
  int status = run_steps(run.state, [&] { open_configuration_file(run.state); });
  EXPECT_EQ(status, kExitErrorScreen);
  EXPECT_EQ(run.state.error_message, messages::kOpenConfiguration);
}

// The byte 1Ah ends the text wherever it stands, so a line after it is not counted, and as the
// first byte it makes the file as good as empty. A line end closes a line without starting
// another, yet an empty line with its own line end counts. The largest count is 32,767, the top of
// a signed 16-bit number; 65,537 lines are there because a count cut to 16 bits would come out as
// a believable 1.
TEST(CountTrays, CountsTheLinesOfTheFile) {
  struct Case {
    const char* what;
    std::string bytes;
    int status;
    std::string_view message;
    // Compared only in rows that end normally; the 0 of a failing row is never looked at.
    int count;
  } cases[] = {
      {"empty file", "", kExitErrorScreen, messages::kCountTrays, 0},
      {"first byte 1Ah", "\x1A" "LINEAR          C:\\T\\A.TRY\r\n", kExitErrorScreen, messages::kCountTrays, 0},
      {"last line without a line end", "A\r\nB", kExitNormal, messages::kDefault, 2},
      {"line end after the last line", "A\r\nB\r\n", kExitNormal, messages::kDefault, 2},
      {"1Ah after the last line", "A\r\nB\x1A", kExitNormal, messages::kDefault, 2},
      {"line end and 1Ah after the last line", "A\r\nB\r\n\x1A" "C\r\n", kExitNormal, messages::kDefault, 2},
      {"lone line feeds", "A\nB\n", kExitNormal, messages::kDefault, 2},
      {"empty last line", "A\r\nB\r\n\r\n", kExitNormal, messages::kDefault, 3},
      {"32,767 lines", many_lines(32767), kExitNormal, messages::kDefault, 32767},
      {"32,768 lines", many_lines(32768), kExitErrorScreen, messages::kNoTrays, 0},
      {"65,537 lines, 1 if wrapped", many_lines(65537), kExitErrorScreen, messages::kNoTrays, 0},
  };
  for (const auto& c : cases) {
    FakeRun run;
    // The name is in lower case here and in upper case in the tests below: the opening has to find
    // the file either way.
    run.dir.write("kestrel.cfg", c.bytes);
    int status = run_steps(run.state, [&] {
      open_configuration_file(run.state);
      count_trays(run.state);
    });
    EXPECT_EQ(status, c.status) << c.what;
    EXPECT_EQ(run.state.error_message, c.message) << c.what;
    if (status == kExitNormal) {
      EXPECT_EQ(run.state.tray_count, c.count) << c.what;
    }
    // This holds for the failing rows too. The home directory probe opens its listing on this same
    // channel, so counting must not leave it open, even when it refuses the file.
    EXPECT_FALSE(run.channels.is_open(kConfigChannel)) << c.what;
  }
}

// The keyword is the first six columns and the path everything from column 17 on; what stands in
// columns 7 to 16 is ignored. In "LINEAR  C:\TRAYS\A.TRY" the path begins at column 9, so column
// 17 is its second backslash: the path kept is "\A.TRY", with an empty directory and the name
// "A.TRY". The backslash at the cut belongs to neither directory nor name.
TEST(ReadTrayLine, SplitsTheLineByColumnsAndAtTheLastBackslash) {
  struct Case {
    std::string line;
    const char* upper;  // the line as kept: only a to z upper-cased
    const char* keyword;
    const char* path;
    const char* directory;
    const char* name;
  } cases[] = {
      {"linear          c:\\trays\\morning.try", "LINEAR          C:\\TRAYS\\MORNING.TRY", "LINEAR",
       "C:\\TRAYS\\MORNING.TRY", "C:\\TRAYS", "MORNING.TRY"},
      {"RANDOM          C:\\A\\B\\T.TRY", "RANDOM          C:\\A\\B\\T.TRY", "RANDOM", "C:\\A\\B\\T.TRY", "C:\\A\\B",
       "T.TRY"},
      {"LINEAR          \\T.TRY", "LINEAR          \\T.TRY", "LINEAR", "\\T.TRY", "", "T.TRY"},
      {"LINEAR          C:\\TRAYS\\", "LINEAR          C:\\TRAYS\\", "LINEAR", "C:\\TRAYS\\", "C:\\TRAYS", ""},
      {"LINEAR          C:\\T\\A.TRY  ", "LINEAR          C:\\T\\A.TRY  ", "LINEAR", "C:\\T\\A.TRY  ", "C:\\T",
       "A.TRY  "},
      {"LINEARany   textC:\\T\\A.TRY", "LINEARANY   TEXTC:\\T\\A.TRY", "LINEAR", "C:\\T\\A.TRY", "C:\\T", "A.TRY"},
      {"LINEAR  C:\\TRAYS\\A.TRY", "LINEAR  C:\\TRAYS\\A.TRY", "LINEAR", "\\A.TRY", "", "A.TRY"},  // the path starts too early
      {"Ran.Om          \\\\X\\Y", "RAN.OM          \\\\X\\Y", "RAN.OM", "\\\\X\\Y", "\\\\X", "Y"},
      // Only a to z change: the bytes around them, and letters beyond ASCII, stay.
      {"az@[`{z        yc:\\t\x84\x94\\\x81z.try", "AZ@[`{Z        YC:\\T\x84\x94\\\x81Z.TRY", "AZ@[`{",
       "C:\\T\x84\x94\\\x81Z.TRY", "C:\\T\x84\x94", "\x81Z.TRY"},
  };
  for (const auto& c : cases) {
    FakeRun run;
    // The line end is added here, so the kept line, compared below without one, shows that reading
    // drops the line end but leaves trailing blanks.
    run.dir.write("KESTREL.CFG", c.line + "\r\n");
    int status = run_steps(run.state, [&] {
      open_configuration_file(run.state);
      read_tray_line(run.state);
    });
    EXPECT_EQ(status, kExitNormal) << c.line;
    EXPECT_EQ(run.state.error_message, messages::kDefault) << c.line;
    EXPECT_EQ(run.state.config_line, c.upper) << c.line;
    // The keyword is cut out but not judged at this step: "RAN.OM" passes with a normal status.
    EXPECT_EQ(run.state.order_keyword, c.keyword) << c.line;
    EXPECT_EQ(run.state.tray_path, c.path) << c.line;
    EXPECT_EQ(run.state.tray_directory, c.directory) << c.line;
    EXPECT_EQ(run.state.tray_file_name, c.name) << c.line;
  }
}

// A path has to reach past column 16 and hold a backslash of its own. In the last row the ten
// backslashes fill columns 7 to 16, so the path is "T.TRY" and there is nothing to cut it at.
TEST(ReadTrayLine, RefusesLinesThatNameNoTrayFile) {
  const char* lines[] = {
      "",                         // an empty line
      "LINEAR  C:\\T.TRY",        // 15 characters
      "LINEAR          ",         // 16 characters: an empty path
      "LINEAR          T.TRY",    // no backslash
      "LINEAR\\\\\\\\\\\\\\\\\\\\T.TRY",  // backslashes only in the columns not read
  };
  for (const char* line : lines) {
    FakeRun run;
    run.dir.write("KESTREL.CFG", std::string(line) + "\r\n");
    int status = run_steps(run.state, [&] {
      open_configuration_file(run.state);
      read_tray_line(run.state);
    });
    // The quotes make an empty line and trailing blanks visible in a failed test's output.
    EXPECT_EQ(status, kExitErrorScreen) << '"' << line << '"';
    // A line that was read but cannot be cut is reported under the same message as one that cannot
    // be read.
    EXPECT_EQ(run.state.error_message, messages::kReadTrayLine) << '"' << line << '"';
  }
}

// Calls the cut directly, with no run and no file, so a refusal shows as a thrown Failure instead
// of an exit status. A row with `splits` false must throw; the others must give exactly the three
// pieces named.
TEST(SplitTrayLine, CutsOnlyLinesWithAPathAndABackslashInIt) {
  struct Case {
    const char* line;
    bool splits;
    // The three pieces stay null in rows that do not split, and are compared only in the branch
    // for rows that do.
    const char* path = nullptr;  // when it splits
    const char* directory = nullptr;
    const char* name = nullptr;
  } cases[] = {
      {"LINEAR          C:\\T\\A.TRY", true, "C:\\T\\A.TRY", "C:\\T", "A.TRY"},
      {"LINEAR          C:\\A\\B\\C.TRY", true, "C:\\A\\B\\C.TRY", "C:\\A\\B", "C.TRY"},  // at the last backslash
      {"LINEAR          \\", true, "\\", "", ""},  // 17 characters: a backslash alone
      {"LINEAR          A.B\\", true, "A.B\\", "A.B", ""},
      {"LINEAR         \\", false},        // 16 characters: the backslash is in column 16
      {"LINEAR\\         A.TRY", false},   // the only backslash is before column 17
      {"", false},
  };
  for (const auto& c : cases) {
    if (c.splits) {
      TrayLine tray = split_tray_line(c.line);
      EXPECT_EQ(tray.keyword, "LINEAR") << c.line;
      EXPECT_EQ(tray.path, c.path) << c.line;
      EXPECT_EQ(tray.directory, c.directory) << c.line;
      EXPECT_EQ(tray.name, c.name) << c.line;
    } else {
      EXPECT_THROW(split_tray_line(c.line), Failure) << c.line;
    }
  }
}

// Each call takes the next line from the channel that the opening left open, so with one line in
// the file the first call succeeds and the second finds the end.
TEST(ReadTrayLine, ReadingPastTheLastLineFails) {
  FakeRun run;
  run.dir.write("KESTREL.CFG", "LINEAR          C:\\T\\A.TRY\r\n");
  int status = run_steps(run.state, [&] {
    open_configuration_file(run.state);
    read_tray_line(run.state);
    read_tray_line(run.state);
  });
  EXPECT_EQ(status, kExitErrorScreen);
  // A successful read puts the default message back, so this message can only have been set by the
  // second call.
  EXPECT_EQ(run.state.error_message, messages::kReadTrayLine);
}

}  // namespace
}  // namespace kestrel
