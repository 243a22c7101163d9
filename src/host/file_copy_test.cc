// COPY /V's read-back compare on real files: every window of the file is
// compared, the last one too, a small file whole, and a size that differs is
// a difference.
#include "host/file_copy.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>

#include "support/scratch_dir.h"

namespace kestrel::command {
namespace {

constexpr size_t kMiB = 1 << 20;

std::string with_byte(std::string bytes, size_t at, char c) {
  bytes[at] = c;
  return bytes;
}

TEST(SameContents, ComparesEveryByteOfEveryWindow) {
  // A file of up to 64 KiB is read back whole, a larger one a window at a time.
  const std::string small = "abc", whole(64 * 1024, 'h'), window(4 * kMiB, 'w'), over(4 * kMiB + 1, 'o');
  struct Case {
    const char* what;
    std::string source, copy;
    bool same;
  } cases[] = {
      {"both empty", "", "", true},
      {"3 bytes, equal", small, small, true},
      {"3 bytes, first byte differs", small, with_byte(small, 0, 'X'), false},
      {"3 bytes, last byte differs", small, with_byte(small, 2, 'X'), false},
      {"3 bytes against 2", small, "ab", false},
      {"empty against 3 bytes", "", small, false},
      {"64 KiB, equal", whole, whole, true},
      {"64 KiB, last byte differs", whole, with_byte(whole, whole.size() - 1, 'X'), false},
      {"64 KiB against 64 KiB + 1", whole, whole + "h", false},
      {"64 KiB + 1 against 64 KiB", whole + "h", whole, false},
      {"64 KiB + 1, equal", whole + "h", whole + "h", true},
      {"4 MiB, equal", window, window, true},
      {"4 MiB, first byte differs", window, with_byte(window, 0, 'X'), false},
      {"4 MiB, last byte differs", window, with_byte(window, window.size() - 1, 'X'), false},
      {"4 MiB against 4 MiB + 1", window, window + "w", false},
      {"4 MiB + 1, equal", over, over, true},
      {"4 MiB + 1, first byte differs", over, with_byte(over, 0, 'X'), false},
      {"4 MiB + 1, last byte differs", over, with_byte(over, over.size() - 1, 'X'), false},
      {"4 MiB + 1 against 4 MiB", over, over.substr(1), false},
  };
  for (const auto& k : cases) {
    test::ScratchDir dir;
    dir.write("source", k.source);
    dir.write("copy", k.copy);
    OpenFile source(host_file_system(), ::open((dir / "source").c_str(), O_RDONLY | O_CLOEXEC));
    OpenFile copy(host_file_system(), ::open((dir / "copy").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(source.is_open()) << k.what;
    ASSERT_TRUE(copy.is_open()) << k.what;
    EXPECT_EQ(same_contents(source, copy, dir / "copy"), k.same) << k.what;
  }
}

}  // namespace
}  // namespace kestrel::command
