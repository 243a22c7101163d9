// Tests of the entries a DOS pattern names: bare names, names with a drive or
// a folder, wildcards, and the forms that are read as patterns.
#include "pc/matched_entries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace kestrel {
namespace {

using test::ScratchDir;

// A host that folds letter case and drops blanks after a name itself
// (Windows) finds such a name as written; elsewhere it is found as the
// folder holds it.
#ifdef _WIN32
constexpr bool kHostFolds = true;
#else
constexpr bool kHostFolds = false;
#endif

const char* as_held(const char* written, const char* held) { return kHostFolds ? written : held; }

TEST(MatchEntries, EachFormOfPatternFindsItsEntries) {
  ScratchDir c, d;
  for (const char* name : {"A.GIF", "b.gif", "NOEXT", "SUB/C.GIF"}) c.write(name, "x");
  d.write("A.GIF", "on D");
  Drives drives("C=" + c.path() + ";D=" + d.path(), c.path());
  struct Case {
    const char* pattern;
    std::string host_dir;
    char drive;
    std::vector<std::string> names;
  } cases[] = {
      {"A.GIF", c.path(), 'C', {"A.GIF"}},
      {"a.gif", c.path(), 'C', {as_held("a.gif", "A.GIF")}},
      {"B.GIF  ", c.path(), 'C', {as_held("B.GIF  ", "b.gif")}},
      {"NONE.GIF", c.path(), 'C', {}},
      {"D:A.GIF", d.path(), 'D', {"A.GIF"}},
      {"d:a.gif", d.path(), 'D', {as_held("a.gif", "A.GIF")}},
      {"SUB\\C.GIF", c / "SUB", 'C', {"C.GIF"}},
      {"\\SUB/C.GIF", c / "SUB", 'C', {"C.GIF"}},
      {"*.GIF", c.path(), 'C', {"A.GIF", "b.gif"}},
      {"?.GIF", c.path(), 'C', {"A.GIF", "b.gif"}},
      {"NOEXT.", c.path(), 'C', {"NOEXT"}},
      {"", c.path(), 'C', {"A.GIF", "NOEXT", "SUB", "b.gif"}},
  };
  for (const auto& k : cases) {
    MatchedEntries found = match_entries(drives, k.pattern);
    EXPECT_EQ(found.host_dir, k.host_dir) << '"' << k.pattern << '"';
    EXPECT_EQ(found.drive, k.drive) << '"' << k.pattern << '"';
    EXPECT_EQ(found.names, k.names) << '"' << k.pattern << '"';
  }
}

// The form that keeps its storage gives what the other gives, whatever it
// held before.
TEST(MatchEntries, TheReusedFormForgetsTheLastMatch) {
  ScratchDir c;
  for (const char* name : {"A.GIF", "B.GIF", "SUB/C.GIF"}) c.write(name, "x");
  Drives drives("C=" + c.path(), c.path());
  MatchedEntries kept;
  for (const char* pattern : {"*.GIF", "SUB\\C.GIF", "NONE", "A.GIF"}) {
    match_entries(drives, pattern, kept);
    MatchedEntries fresh = match_entries(drives, pattern);
    EXPECT_EQ(kept.host_dir, fresh.host_dir) << pattern;
    EXPECT_EQ(kept.names, fresh.names) << pattern;
  }
}

}  // namespace
}  // namespace kestrel
