// Tests of slide tray files: the slide line split, the destination line and
// the slide check with its folder changes, listing and slide count.
#include "config/slide_tray_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "support/fake_file_system.h"
#include "support/fake_run.h"
#include "support/run_steps.h"

namespace kestrel {
namespace {

// The steps under test leave the channels as they are, so tests can see what
// each step closed.
constexpr auto run_steps = [](RunState& s, auto body) { return test::run_steps_keeping_channels(s, body); };
using test::ScratchDir;

// A run with drive C: holding the home folder C:\HOME and the tray folder
// C:\TRAYS, and a second drive D:.
struct TrayRun {
  ScratchDir c, d;
  bool made = make_folders();
  test::WorkingDirectory cwd{c / "HOME"};
  test::FakeFileSystem files;
  Drives drives{"C=" + c.path() + ";D=" + d.path(), c / "HOME", files};
  Channels channels{drives};
  Screen screen;
  test::FakeCommandRunner commands;
  RunState state{drives, channels, screen, commands};

  TrayRun() {
    state.home_directory = "C:\\HOME";
    state.tray_directory = "C:\\TRAYS";
    state.tray_path = "C:\\TRAYS\\T.TRY";
    for (const char* name : {"A.GIF", "B.GIF", "C.PNG", "A,B"}) c.write(std::string("TRAYS/") + name, "slide");
    c.mkdir("TRAYS/SUB");
  }
  bool make_folders() {
    c.mkdir("HOME");
    return true;
  }
  void write_tray(const std::string& slide_lines) {
    c.write("TRAYS/T.TRY", "DESTINATION=C:\\OUT.GIF\r\n" + slide_lines);
  }
  int check() {
    return run_steps(state, [&] {
      open_tray_file(state);
      check_slides(state);
    });
  }
  bool home_is_current() {
    return drives.current_drive() == 'C' && drives.current_directory('C') == "C:\\HOME" &&
           std::filesystem::current_path() == c / "HOME";
  }
};

TEST(SplitSlideLine, CutsAtTheLastCommaKeepingBlanks) {
  struct Case {
    const char* line;
    const char* name;
    const char* description;
  } cases[] = {
      {"A.GIF,Morning", "A.GIF", "Morning"},
      {"A,B,C", "A,B", "C"},
      {",every entry", "", "every entry"},
      {"A.GIF,", "A.GIF", ""},
      {" A.GIF , the view ", " A.GIF ", " the view "},
      {",", "", ""},
  };
  for (const auto& c : cases) {
    SlideLine split = split_slide_line(c.line);
    EXPECT_EQ(split.name, c.name) << '"' << c.line << '"';
    EXPECT_EQ(split.description, c.description) << '"' << c.line << '"';
  }
  EXPECT_THROW(split_slide_line("A.GIF Morning"), Failure);
  EXPECT_THROW(split_slide_line(""), Failure);
}

// The search goes eight bytes at a time: a last comma at each place of lines
// of every length up to 40, among bytes one bit from a comma, must be found
// where rfind finds it.
TEST(SplitSlideLine, FindsTheLastCommaWhereverItIs) {
  const std::string fillers[] = {std::string("abcdefgh"), std::string("\xAC\x2D\x2B\x0C\x6C\x00\xFF\x2E", 8)};
  for (const auto& filler : fillers) {
    for (size_t size = 0; size <= 40; ++size) {
      std::string plain;
      for (size_t i = 0; i < size; ++i) plain += filler[i % filler.size()];
      EXPECT_FALSE(slide_line_parts(plain)) << size;
      for (size_t first = 0; first < size; ++first) {
        for (size_t last = first; last < size; ++last) {
          std::string line = plain;
          line[first] = line[last] = ',';
          auto parts = slide_line_parts(line);
          ASSERT_TRUE(parts) << size << ' ' << last;
          EXPECT_EQ(parts->name.size(), line.rfind(',')) << size << ' ' << last;
          EXPECT_EQ(parts->description, std::string_view(line).substr(last + 1)) << size << ' ' << last;
        }
      }
    }
  }
}

TEST(OpenTrayFile, AMissingTrayFileOrAFolderIsRefused) {
  for (const char* path : {"C:\\TRAYS\\NONE.TRY", "C:\\TRAYS\\", "C:\\TRAYS\\SUB"}) {
    TrayRun run;
    run.state.tray_path = path;
    EXPECT_EQ(run_steps(run.state, [&] { open_tray_file(run.state); }), kExitErrorScreen) << path;
    EXPECT_EQ(run.state.error_message, messages::kOpenTrayFile) << path;
  }
}

TEST(ReadDestination, TakesThePathAfterTheKeywordInUpperCase) {
  struct Case {
    std::string bytes;
    int status;
    std::string_view message;
    const char* destination;
  } cases[] = {
      {"DESTINATION=C:\\SHOW\\NOW.GIF\r\nA.GIF,a\r\n", kExitNormal, messages::kDefault, "C:\\SHOW\\NOW.GIF"},
      {"destination=c:\\show\\now.gif", kExitNormal, messages::kDefault, "C:\\SHOW\\NOW.GIF"},
      {"Destination= D:\\X.GIF  \r\n", kExitNormal, messages::kDefault, " D:\\X.GIF  "},
      {"DESTINATION=\r\n", kExitNormal, messages::kDefault, ""},
      {" DESTINATION=C:\\NOW.GIF\r\n", kExitErrorScreen, messages::kBadDestination, ""},
      {"DESTINATION\r\n", kExitErrorScreen, messages::kBadDestination, ""},
      {"DESTINATION:C:\\NOW.GIF\r\n", kExitErrorScreen, messages::kBadDestination, ""},
      {"\r\nDESTINATION=C:\\NOW.GIF\r\n", kExitErrorScreen, messages::kBadDestination, ""},
      {"", kExitErrorScreen, messages::kReadDestination, ""},
      {"\x1A" "DESTINATION=C:\\NOW.GIF\r\n", kExitErrorScreen, messages::kReadDestination, ""},
  };
  for (const auto& c : cases) {
    TrayRun run;
    run.c.write("TRAYS/T.TRY", c.bytes);
    int status = run_steps(run.state, [&] {
      open_tray_file(run.state);
      read_destination(run.state);
    });
    EXPECT_EQ(status, c.status) << '"' << c.bytes << '"';
    EXPECT_EQ(run.state.error_message, c.message) << '"' << c.bytes << '"';
    EXPECT_EQ(run.state.destination, c.destination) << '"' << c.bytes << '"';
    EXPECT_FALSE(run.channels.is_open(kTrayChannel)) << '"' << c.bytes << '"';
  }
}

TEST(CheckSlides, LooksUpEverySlideOfTheTray) {
  struct Case {
    const char* what;
    std::string slide_lines;
    int status;
    std::string_view message;
    const char* last_slide;
  } cases[] = {
      {"only a destination line", "", kExitErrorScreen, messages::kSlideNotFound, ""},
      {"one slide", "A.GIF,one\r\n", kExitErrorScreen, messages::kTooFewSlides, ""},
      {"two slides", "A.GIF,one\r\nB.GIF,two\r\n", kExitNormal, messages::kDefault, "B.GIF"},
      {"no line end at the end", "B.GIF,two\r\nA.GIF,one", kExitNormal, messages::kDefault, "A.GIF"},
      {"1Ah at the end", "A.GIF,one\r\nB.GIF,two\r\n\x1A" "C.GIF\r\n", kExitNormal, messages::kDefault, "B.GIF"},
      {"empty line between", "A.GIF,one\r\n\r\nB.GIF,two\r\n", kExitErrorScreen, messages::kSlideName, ""},
      {"empty line at the end", "A.GIF,one\r\nB.GIF,two\r\n\r\n", kExitErrorScreen, messages::kSlideName, ""},
      {"no comma", "A.GIF,one\r\nB.GIF two\r\n", kExitErrorScreen, messages::kSlideName, ""},
      {"missing slide", "A.GIF,one\r\nNONE.GIF,two\r\nB.GIF,three\r\n", kExitErrorScreen,
       messages::kSlideNotFound, ""},
      {"wildcard name", "A.GIF,one\r\n*.PNG,any picture\r\n", kExitNormal, messages::kDefault, "*.PNG"},
      {"wildcard matching nothing", "A.GIF,one\r\n?.JPG,none\r\n", kExitErrorScreen, messages::kSlideNotFound, ""},
      {"subfolder name", "A.GIF,one\r\nSUB,a folder\r\n", kExitNormal, messages::kDefault, "SUB"},
      {"empty name", "A.GIF,one\r\n,every entry\r\n", kExitNormal, messages::kDefault, ""},
      {"three fields, lower case", "A,B,three fields\r\nb.gif,lower case\r\n", kExitNormal, messages::kDefault,
       "b.gif"},
      {"empty descriptions", "A.GIF,\r\nB.GIF,\r\n", kExitNormal, messages::kDefault, "B.GIF"},
  };
  for (const auto& c : cases) {
    TrayRun run;
    run.write_tray(c.slide_lines);
    EXPECT_EQ(run.check(), c.status) << c.what;
    EXPECT_EQ(run.state.error_message, c.message) << c.what;
    if (c.status != kExitNormal) {
      EXPECT_EQ(run.drives.current_directory('C'), "C:\\TRAYS") << c.what << ": the tray folder stays current";
      continue;
    }
    EXPECT_EQ(run.state.slide_count, 2) << c.what;
    EXPECT_EQ(run.state.last_tray_slide, c.last_slide) << c.what;
    EXPECT_TRUE(run.home_is_current()) << c.what;
    EXPECT_FALSE(run.channels.is_open(kTrayChannel)) << c.what;
  }
}

// The place a failure shows: the line, and the part of it that failed. A
// line's place is noted only when it fails, so each part is a row.
TEST(CheckSlides, AFailingLineShowsWhereItFailed) {
  struct Case {
    const char* what;
    std::string slide_lines;
    int line;
    const char* piece;
    HostPathOf host_path_of;
  } cases[] = {
      {"no slide line to read", "", 2, "", HostPathOf::kFile},
      {"empty line", "A.GIF,one\r\n\r\nB.GIF,two\r\n", 3, "", HostPathOf::kFile},
      {"no comma, after good lines", "A.GIF,one\r\nB.GIF,two\r\nC.PNG three\r\n", 4, "C.PNG three",
       HostPathOf::kFile},
      {"missing slide", "A.GIF,one\r\nNONE.GIF,two\r\nB.GIF,three\r\n", 3, "NONE.GIF", HostPathOf::kSlide},
      {"wildcard matching nothing", "A.GIF,one\r\nB.GIF,two\r\n?.JPG,none\r\n", 4, "?.JPG", HostPathOf::kSlide},
      {"one slide only", "A.GIF,one\r\n", 0, "", HostPathOf::kFile},
  };
  for (const auto& c : cases) {
    TrayRun run;
    run.write_tray(c.slide_lines);
    EXPECT_EQ(run.check(), kExitErrorScreen) << c.what;
    EXPECT_EQ(run.state.where.file, "C:\\TRAYS\\T.TRY") << c.what;
    EXPECT_EQ(run.state.where.line, c.line) << c.what;
    EXPECT_EQ(run.state.where.piece, c.piece) << c.what;
    EXPECT_EQ(run.state.where.host_path_of, c.host_path_of) << c.what;
  }
}

// The lines are read where the reader's buffer holds them, or the long way
// where they cross its end: a slide line is split and looked up, or fails
// with its whole text shown, wherever the 64 KiB buffer ends in it.
TEST(CheckSlides, ALineIsCheckedWhereverTheReadBufferEnds) {
  const size_t destination_line = std::string("DESTINATION=C:\\OUT.GIF\r\n").size();
  for (size_t end_at = 0; end_at <= 16; ++end_at) {
    // "A.GIF," and its description end 14 bytes before the buffer's end,
    // then the next line's bytes from end_at on are in the next read.
    std::string first = "A.GIF," + std::string(65536 - destination_line - 6 - 2 - end_at, 'd');
    for (bool comma : {true, false}) {
      std::string second = comma ? "B.GIF,two" : "B.GIF two";
      TrayRun run;
      run.c.write("TRAYS/B.GIF", "slide");
      run.write_tray(first + "\r\n" + second + "\r\n" + "A.GIF,three\r\n");
      EXPECT_EQ(run.check(), comma ? kExitNormal : kExitErrorScreen) << end_at;
      if (comma) {
        EXPECT_EQ(run.state.slide_count, 3) << end_at;
        EXPECT_EQ(run.state.last_tray_slide, "A.GIF") << end_at;
      } else {
        EXPECT_EQ(run.state.error_message, messages::kSlideName) << end_at;
        EXPECT_EQ(run.state.where.line, 3) << end_at;
        EXPECT_EQ(run.state.where.piece, second) << end_at;
      }
    }
  }
}

TEST(CheckSlides, AFileChangedSinceItsDestinationLineWasReadFailsUnderTheDefaultMessage) {
  TrayRun run;
  run.c.write("TRAYS/T.TRY", "");
  EXPECT_EQ(run.check(), kExitErrorScreen);
  EXPECT_EQ(run.state.error_message, messages::kDefault);
}

TEST(CheckSlides, EachLookupIsListedCyanOnCyanFromRowTwelve) {
  TrayRun run;
  run.write_tray("C.PNG,one\r\nA,B,two\r\nA.GIF,three\r\n");
  ASSERT_EQ(run.check(), kExitNormal);
  EXPECT_EQ(run.state.slide_count, 3);
  EXPECT_EQ(run.screen.row_text(12), " Directory of C:\\TRAYS");
  EXPECT_EQ(run.screen.row_text(13), "A.GIF");  // over "A,B" and "C.PNG" of the earlier listings
  EXPECT_NE(run.screen.row_text(14).find(" bytes free"), std::string::npos) << run.screen.row_text(14);
  for (int row = 1; row <= Screen::kRows; ++row) {
    if (row < 12 || row > 14) {
      EXPECT_EQ(run.screen.row_text(row), "") << "row " << row;
    }
  }
  EXPECT_EQ(run.screen.cell(12, 1).attr, 0x33);
  EXPECT_EQ(run.screen.cell(13, 5).attr, 0x33);
  EXPECT_EQ(run.screen.attribute(), 0x07);
}

// A tray of 300 slides, in upper and lower case, each with its file, and an
// existing destination C:\OUT.GIF outside the tray folder.
struct LargeTrayRun : TrayRun {
  LargeTrayRun() {
    std::string lines;
    for (int i = 0; i < 300; ++i) {
      std::string name = "S" + std::to_string(i) + ".GIF";
      c.write("TRAYS/" + name, "slide");
      lines += (i % 2 ? name : "s" + std::to_string(i) + ".gif") + ",slide " + std::to_string(i) + "\r\n";
    }
    write_tray(lines);
    c.write("OUT.GIF", "shown now");
    state.destination = "C:\\OUT.GIF";
  }
  // Calls of `op` on the slides' paths.
  int on_slides(test::FakeFileSystem::Op op) { return files.count(op, "/TRAYS/S") + files.count(op, "/TRAYS/s"); }
};

// One read of the tray folder answers the slides (all but the first few):
// neither their names nor the files they lead to are asked one by one, and
// the free space shown under each listing is asked once. Each slide is still
// listed.
TEST(CheckSlides, OneReadOfTheTrayFolderAnswersEverySlide) {
  LargeTrayRun run;
  ASSERT_EQ(run.check(), kExitNormal);
  EXPECT_EQ(run.state.slide_count, 300);
  EXPECT_EQ(run.screen.row_text(13), "S299.GIF");
  using Fake = test::FakeFileSystem;
  EXPECT_EQ(run.files.count(Fake::kReadFolder, "/TRAYS"), 1);
  EXPECT_LT(run.on_slides(Fake::kNameExists) + run.on_slides(Fake::kLinkStatus) + run.on_slides(Fake::kStatus),
            30);
  EXPECT_EQ(run.files.count(Fake::kFreeBytes), 1);
}

// The slides that may be the destination are still compared with it by the
// file they lead to when the folder was read for them.
TEST(CheckSlides, ADestinationAmongManySlidesIsStillFound) {
  struct Case {
    const char* what;
    std::function<void(LargeTrayRun&)> make;
  } cases[] = {
      {"the destination is a slide", [](LargeTrayRun& r) { r.state.destination = "C:\\TRAYS\\S150.GIF"; }},
      {"the destination is a slide in other letters", [](LargeTrayRun& r) { r.state.destination = "c:\\trays\\s151.gif"; }},
      {"the destination is a hard link to a slide",
       [](LargeTrayRun& r) {
         std::filesystem::remove(r.c / "OUT.GIF");
         std::filesystem::create_hard_link(r.c / "TRAYS/S150.GIF", r.c / "OUT.GIF");
       }},
      {"a slide is a link to the destination",
       [](LargeTrayRun& r) {
         std::filesystem::remove(r.c / "TRAYS/S150.GIF");
         std::filesystem::create_symlink(r.c / "OUT.GIF", r.c / "TRAYS/S150.GIF");
       }},
      {"the destination is a link to a slide",
       [](LargeTrayRun& r) {
         std::filesystem::remove(r.c / "OUT.GIF");
         std::filesystem::create_symlink(r.c / "TRAYS/S150.GIF", r.c / "OUT.GIF");
       }},
  };
  for (const auto& c : cases) {
    LargeTrayRun run;
    c.make(run);
    EXPECT_EQ(run.check(), kExitErrorScreen) << c.what;
    EXPECT_EQ(run.state.error_message, messages::kUpdateDestination) << c.what;
  }
}

// Once the tray folder was read for its many slides, a slide named with a
// folder or a drive, in other letter case, with trailing blanks or with a
// wildcard is still listed from its own folder, and the bare names after it
// from the tray folder again, each as the first slides were. The rows shown
// are the last listing's, over what the longer names before it left.
TEST(CheckSlides, SlidesOfEveryFormAfterManyAreListedFromTheirOwnFolders) {
  struct Case {
    const char* what;
    const char* lines;
    const char* shown;  // rows 12 and 13; or, for a failure, the line and the piece its place shows
  } cases[] = {
      {"in a subfolder", "SUB\\IN.GIF,in\r\n", " Directory of C:\\TRAYS|IN.GIFIF|"},
      {"a subfolder, then a bare name", "sub\\in.gif,in\r\ns7.gif,back\r\n", " Directory of C:\\TRAYS|S7.GIFIF|"},
      {"on another drive", "D:Y.GIF,there\r\n", " Directory of D:\\TRAYS|Y.GIFGIF|"},
      {"another drive, then a bare name", "D:Y.GIF,there\r\nS9.GIF,back\r\n", " Directory of C:\\TRAYS|S9.GIFIF|"},
      {"up and back", "..\\TRAYS\\s11.gif,up\r\n", " Directory of C:\\TRAYS|S11.GIFF|"},
      {"the drive and a name", "C:S15.GIF,here\r\n", " Directory of C:\\TRAYS|S15.GIFF|"},
      {"trailing blanks", "S13.GIF   ,blanks\r\n", " Directory of C:\\TRAYS|S13.GIFF|"},
      {"other letter case", "s17.Gif,case\r\n", " Directory of C:\\TRAYS|S17.GIFF|"},
      {"a wildcard", "S1?.GIF,any\r\n", " Directory of C:\\TRAYS|S10.GIFF|"},
      {"missing", "NONE.GIF,none\r\nS3.GIF,after\r\n", "not found at 302: NONE.GIF"},
      {"missing after another drive", "D:Y.GIF,there\r\nNONE.GIF,none\r\n", "not found at 303: NONE.GIF"},
      {"missing in a subfolder", "SUB\\S1.GIF,none\r\n", "not found at 302: SUB\\S1.GIF"},
  };
  for (const auto& c : cases) {
    LargeTrayRun run;
    run.c.write("TRAYS/SUB/IN.GIF", "slide");
    run.d.write("Y.GIF", "slide");
    std::string lines;
    for (int i = 0; i < 300; ++i) lines += "S" + std::to_string(i) + ".GIF,slide\r\n";
    run.write_tray(lines + c.lines);
    int status = run.check();
    std::string shown;
    if (status == kExitNormal) {
      for (int row = 12; row <= 13; ++row) shown += run.screen.row_text(row) + "|";
    } else {
      shown = std::string(run.state.error_message == messages::kSlideNotFound ? "not found" : "other") + " at " +
              std::to_string(run.state.where.line) + ": " + run.state.where.piece;
    }
    EXPECT_EQ(shown, c.shown) << c.what;
  }
}

TEST(CheckSlides, ATrayFolderOnAnotherDriveIsLeftForTheHomeDirectory) {
  TrayRun run;
  run.d.write("SLIDES/X.GIF", "slide");
  run.d.write("SLIDES/Y.GIF", "slide");
  run.d.write("SLIDES/T.TRY", "DESTINATION=C:\\OUT.GIF\r\nX.GIF,x\r\nY.GIF,y\r\n");
  run.state.tray_directory = "D:\\SLIDES";
  run.state.tray_path = "D:\\SLIDES\\T.TRY";
  EXPECT_EQ(run.check(), kExitNormal);
  EXPECT_EQ(run.state.error_message, messages::kDefault);
  EXPECT_EQ(run.state.slide_count, 2);
  EXPECT_EQ(run.screen.row_text(12), " Directory of D:\\SLIDES");
  EXPECT_TRUE(run.home_is_current());
}

TEST(CheckSlides, AnEmptyTrayFolderOrABareDriveNamesTheDrivesRoot) {
  struct Case {
    const char* directory;
    const char* path;
  } cases[] = {{"", "\\T.TRY"}, {"D:", "D:\\T.TRY"}};
  for (const auto& c : cases) {
    TrayRun run;
    ScratchDir& root = c.directory[0] == 'D' ? run.d : run.c;
    root.write("R1.GIF", "slide");
    root.write("R2.GIF", "slide");
    root.write("T.TRY", "DESTINATION=C:\\OUT.GIF\r\nR1.GIF,one\r\nR2.GIF,two\r\n");
    run.state.tray_directory = c.directory;
    run.state.tray_path = c.path;
    EXPECT_EQ(run.check(), kExitNormal) << c.path;
    EXPECT_EQ(run.state.error_message, messages::kDefault) << c.path;
    EXPECT_TRUE(run.home_is_current()) << c.path;
  }
}

TEST(CheckSlides, FolderChangesThatFailShowTheirOwnMessages) {
  struct Case {
    const char* what;
    const char* tray_directory;
    const char* home;
    std::string_view message;
  } cases[] = {
      {"missing tray folder", "C:\\GONE", "C:\\HOME", messages::kTrayPath},
      {"tray folder on a drive not mapped", "Q:\\TRAYS", "C:\\HOME", messages::kTrayPath},
      {"tray folder that is a file", "C:\\TRAYS\\A.GIF", "C:\\HOME", messages::kTrayPath},
      {"missing home folder", "C:\\TRAYS", "C:\\GONE", messages::kReturnHome},
      {"empty home directory", "C:\\TRAYS", "", messages::kReturnHome},
  };
  for (const auto& c : cases) {
    TrayRun run;
    run.write_tray("A.GIF,one\r\nB.GIF,two\r\n");
    run.state.tray_directory = c.tray_directory;
    run.state.home_directory = c.home;
    EXPECT_EQ(run.check(), kExitErrorScreen) << c.what;
    EXPECT_EQ(run.state.error_message, c.message) << c.what;
  }
}

std::string slide_lines(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += "A.GIF,a slide\r\n";
  return out;
}

TEST(CheckSlides, ATrayTooLongForTheCountIsRefusedNotWrapped) {
  struct Case {
    int lines;
    int status;
  } cases[] = {{32767, kExitNormal}, {32768, kExitErrorScreen}, {65538, kExitErrorScreen}};
  for (const auto& c : cases) {
    TrayRun run;
    run.write_tray(slide_lines(c.lines));
    EXPECT_EQ(run.check(), c.status) << c.lines;
    if (c.status == kExitNormal) {
      EXPECT_EQ(run.state.slide_count, c.lines);
    } else {
      EXPECT_EQ(run.state.error_message, messages::kTooFewSlides) << c.lines;
    }
  }
}

}  // namespace
}  // namespace kestrel
