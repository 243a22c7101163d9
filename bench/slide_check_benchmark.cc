// Times the slide check of a large tray: 20,000 slide lines, each naming one
// of 20,000 files in the tray's folder. "Exact" names the files as they are
// written on disk; "OtherCase" names them in lower case, so every lookup
// falls back to a case-blind search of the folder; "Wildcard" names each
// file by a pattern ("SLIDE00042.G?F"), matched against one cached reading
// of the folder.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "config/slide_tray_file.h"
#include "core/messages.h"
#include "pc/channels.h"
#include "pc/drives.h"
#include "pc/screen.h"
#include "support/fake_run.h"
#include "support/scratch_dir.h"

namespace kestrel {
namespace {

constexpr int kSlides = 20000;

std::string slide_name(int i, const char* format = "SLIDE%05d.GIF") {
  char name[32];
  std::snprintf(name, sizeof name, format, i);
  return name;
}

// The tray folder, made once: the slides, and one tray file of each kind.
const test::ScratchDir& folder() {
  static test::ScratchDir* dir = [] {
    auto* d = new test::ScratchDir;
    d->mkdir("HOME");
    std::string exact = "DESTINATION=C:\\OUT.GIF\r\n";
    std::string other_case = exact;
    std::string wildcard = exact;
    for (int i = 0; i < kSlides; ++i) {
      d->write("TRAYS/" + slide_name(i), "");
      exact += slide_name(i) + ",slide\r\n";
      other_case += slide_name(i, "slide%05d.gif") + ",slide\r\n";
      wildcard += slide_name(i, "SLIDE%05d.G?F") + ",slide\r\n";
    }
    d->write("EXACT.TRY", exact);
    d->write("CASE.TRY", other_case);
    d->write("WILDCARD.TRY", wildcard);
    return d;
  }();
  return *dir;
}

void check_tray(benchmark::State& bench, const char* tray_path) {
  const test::ScratchDir& dir = folder();
  test::WorkingDirectory cwd(dir / "HOME");
  for (auto _ : bench) {
    Drives drives("C=" + dir.path(), dir / "HOME");
    Channels channels(drives);
    Screen screen;
    test::FakeCommandRunner commands;
    RunState s(drives, channels, screen, commands);
    s.home_directory = "C:\\HOME";
    s.tray_directory = "C:\\TRAYS";
    s.tray_path = tray_path;
    open_tray_file(s);
    check_slides(s);
    if (s.slide_count != kSlides) bench.SkipWithError("the slide check did not count every slide");
  }
}

void Exact(benchmark::State& bench) { check_tray(bench, "C:\\EXACT.TRY"); }
void OtherCase(benchmark::State& bench) { check_tray(bench, "C:\\CASE.TRY"); }
void Wildcard(benchmark::State& bench) { check_tray(bench, "C:\\WILDCARD.TRY"); }

BENCHMARK(Exact)->Unit(benchmark::kMillisecond);
BENCHMARK(OtherCase)->Unit(benchmark::kMillisecond);
BENCHMARK(Wildcard)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace kestrel

BENCHMARK_MAIN();
