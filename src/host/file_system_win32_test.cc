// The Windows host files on a real file system: names in UTF-8 and code
// page 437, the host path form, another program's open file as a hold, the
// tray turn's lock, the read-only attribute and the null device.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "host/file_lock.h"
#include "host/file_system.h"
#include "host/names_win32.h"

namespace kestrel {
namespace {

using win32::host_path_of;
using win32::narrow;
using win32::system_path;
using win32::wide;

TEST(Win32Names, Utf8TextIsTakenAsItsCharactersAndOtherTextAsCodePage437) {
  EXPECT_EQ(wide("CAF\xC3\x89.GIF"), L"CAF\u00C9.GIF");  // UTF-8 É
  EXPECT_EQ(wide("CAF\x90.GIF"), L"CAF\u00C9.GIF");      // code page 437 É
  EXPECT_EQ(wide("\xB0\xDB"), L"\u2591\u2588");          // not UTF-8 as a pair
  EXPECT_EQ(wide("\xC3\x28"), L"\u251C(");               // a broken sequence
  EXPECT_EQ(narrow(L"CAF\u00C9 \U0001F985"), "CAF\xC3\x89 \xF0\x9F\xA6\x85");
  // A name the system holds with an unpaired surrogate comes back to it.
  std::wstring unpaired = L"A\xD800" L"B";
  EXPECT_EQ(wide(narrow(unpaired)), unpaired);
}

TEST(Win32Names, HostPathsJoinWithSlashesAndStartWithTheDrive) {
  struct Case {
    const wchar_t* system;
    const char* host;
  } cases[] = {
      {L"C:\\SHOWS\\A.GIF", "/C:/SHOWS/A.GIF"},
      {L"c:\\shows\\", "/C:/shows"},
      {L"\\\\?\\D:\\LONG", "/D:/LONG"},
      {L"\\??\\E:\\", "/E:"},
  };
  for (const Case& c : cases) EXPECT_EQ(host_path_of(c.system), c.host) << c.host;
  EXPECT_EQ(system_path("/C:/SHOWS/A.GIF"), L"C:\\SHOWS\\A.GIF");
  EXPECT_EQ(system_path("/C:"), L"C:\\");
  EXPECT_EQ(system_path("/dev/null"), L"NUL");
  EXPECT_EQ(system_path("/C:/" + std::string(300, 'A')).substr(0, 4), L"\\\\?\\");
}

// A scratch folder in the system's temporary folder, as a host path.
class Win32Files : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    folder_ = host_path_of(temp) + "/kestrel-win32-test." + std::to_string(GetCurrentProcessId());
    CreateDirectoryW(system_path(folder_).c_str(), nullptr);
  }
  void TearDown() override {
    for (const char* name : {"a.txt", "b.txt", "CAF\xC3\x89.TXT"}) {
      SetFileAttributesW(system_path(path(name)).c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(system_path(path(name)).c_str());
    }
    RemoveDirectoryW(system_path(folder_).c_str());
  }
  std::string path(const std::string& name) const { return folder_ + "/" + name; }
  void write(const std::string& name, std::string_view bytes) {
    int fd = -1;
    ASSERT_TRUE(files_.open(path(name), OpenMode::kWrite, &fd).ok());
    ASSERT_TRUE(files_.write(fd, bytes).ok());
    files_.close(fd);
  }
  HANDLE hold(const std::string& name, DWORD share) {
    return CreateFileW(system_path(path(name)).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
  }

  FileSystem& files_ = host_file_system();
  std::string folder_;
};

TEST_F(Win32Files, ANameInCodePage437FindsTheFileTheSystemNamesInUnicode) {
  write("CAF\xC3\x89.TXT", "slide");
  FileStatus st;
  EXPECT_TRUE(files_.status(path("CAF\x90.TXT"), &st).ok());
  EXPECT_EQ(st.size, 5u);
  bool listed = false;
  files_.read_folder(folder_, [&](const FolderEntry& e) { listed |= e.name == "CAF\xC3\x89.TXT"; });
  EXPECT_TRUE(listed);
}

// The probe opens the destination as the copy would replace it: a file
// another program has open without sharing deletion is held; one shared for
// deletion too is held unless the system renames over open files.
TEST_F(Win32Files, AnotherProgramsOpenFileIsHeldWhateverItShares) {
  write("a.txt", "old");
  const DWORD modes[] = {0, FILE_SHARE_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE};
  for (DWORD share : modes) {
    HANDLE other = hold("a.txt", share);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    int fd = -1;
    Status probe = files_.open(path("a.txt"), OpenMode::kProbe, &fd);
    if (probe.ok()) {
      // Only a file every other open shares for deletion, on a system that
      // renames over it: the rename must then go through at once.
      EXPECT_EQ(share, modes[3]);
      files_.close(fd);
      write("b.txt", "new");
      EXPECT_TRUE(files_.rename(path("b.txt"), path("a.txt")).ok());
    } else {
      EXPECT_EQ(probe.kind, ErrorKind::kHeld) << share;
      write("b.txt", "new");
      EXPECT_EQ(files_.rename(path("b.txt"), path("a.txt")).kind, ErrorKind::kHeld) << share;
    }
    CloseHandle(other);
  }
  int fd = -1;
  EXPECT_TRUE(files_.open(path("a.txt"), OpenMode::kProbe, &fd).ok());
  files_.close(fd);
}

TEST_F(Win32Files, ATrayTurnIsOneRunsAtATimeAndStopsNoReader) {
  write("a.txt", "DESTINATION=NUL\r\n");
  FileLock first(files_), second(files_);
  ASSERT_EQ(first.try_take(path("a.txt")), FileLock::Attempt::kTaken);
  EXPECT_EQ(second.try_take(path("a.txt")), FileLock::Attempt::kHeld);
  int fd = -1;
  ASSERT_TRUE(files_.open(path("a.txt"), OpenMode::kRead, &fd).ok());
  char buffer[32];
  size_t got = 0;
  EXPECT_TRUE(files_.read(fd, buffer, sizeof buffer, &got).ok());
  EXPECT_EQ(got, 17u);
  files_.close(fd);
  first.release();
  EXPECT_EQ(second.try_take(path("a.txt")), FileLock::Attempt::kTaken);
}

TEST_F(Win32Files, TheReadOnlyAttributeIsThePCsReadOnly) {
  write("a.txt", "keep");
  SetFileAttributesW(system_path(path("a.txt")).c_str(), FILE_ATTRIBUTE_READONLY);
  FileStatus st;
  ASSERT_TRUE(files_.status(path("a.txt"), &st).ok());
  EXPECT_TRUE(st.read_only);
  int fd = -1;
  EXPECT_EQ(files_.open(path("a.txt"), OpenMode::kWrite, &fd).kind, ErrorKind::kDenied);
  EXPECT_EQ(files_.open(path("a.txt"), OpenMode::kProbe, &fd).kind, ErrorKind::kDenied);
  ASSERT_TRUE(files_.status(path("a.txt"), &st).ok());
  EXPECT_EQ(st.size, 4u);
}

TEST_F(Win32Files, TheNullDeviceTakesWritesAndIsNoFile) {
  int fd = -1;
  ASSERT_TRUE(files_.open("/dev/null", OpenMode::kWrite, &fd).ok());
  EXPECT_TRUE(files_.write(fd, "gone").ok());
  EXPECT_TRUE(files_.flush(fd).ok());
  files_.close(fd);
  FileStatus st;
  ASSERT_TRUE(files_.status("/dev/null", &st).ok());
  EXPECT_EQ(st.type, FileType::kOther);
}

TEST_F(Win32Files, TheWorkingDirectoryIsInTheSystemsLetterCase) {
  std::string before = files_.working_directory();
  std::string lower = folder_;
  for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  ASSERT_TRUE(files_.change_directory(folder_).ok());
  std::string as_kept = files_.working_directory();
  ASSERT_TRUE(files_.change_directory(lower).ok());
  EXPECT_EQ(files_.working_directory(), as_kept);
  files_.change_directory(before);
}

}  // namespace
}  // namespace kestrel
