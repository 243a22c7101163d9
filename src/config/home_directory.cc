// The home directory probe. The run learns the folder it started in from the
// command interpreter's own listing, so that the path is spelt the way the
// interpreter spells it, and removes the scratch file afterwards.
#include "config/home_directory.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/messages.h"
#include "platform/failure.h"
#include "platform/text.h"

namespace kestrel {

namespace {

constexpr std::string_view kListingCommand = "DIR *. > ~DIR.TMP";
constexpr std::string_view kScratchName = "~DIR.TMP";
// " Directory of " in front of the path on the listing's directory line.
constexpr size_t kLeadInLength = 14;
constexpr int kListingAttempts = 3;

// Deletes every ordinary file named ~DIR.TMP, in any letter case, in the
// current directory. The listing was read just before, so finding none means
// another run started in the same folder deleted it first: that is no failure.
void delete_scratch_listing(Drives& drives) {
  std::string folder = drives.host_path(".");
  DIR* dir = opendir(folder.c_str());
  if (!dir) fail_errno("read the folder", folder, errno);
  int error = 0;
  while (dirent* entry = readdir(dir)) {
    if (!equal_ignoring_case(entry->d_name, kScratchName)) continue;
    std::string path = path_in(folder, entry->d_name);
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (unlink(path.c_str()) != 0 && errno != ENOENT) error = errno;
  }
  closedir(dir);
  if (error != 0) fail_errno("delete", folder + "/" + std::string(kScratchName), error);
}

// Runs the listing command and opens its listing. Another run started in the
// same folder at the same moment may delete the listing between this run's
// command and its open; the command is then run again, a few times at most.
void open_listing(RunState& s) {
  for (int attempt = 1;; ++attempt) {
    run_command(s.commands, kListingCommand);
    try {
      s.channels.open_for_reading(kConfigChannel, kScratchName);
      return;
    } catch (const Failure& failure) {
      if (attempt == kListingAttempts || failure.error_number() != ENOENT) throw;
    }
  }
}

}  // namespace

void find_home_directory(RunState& s) {
  s.error_message = messages::kHomeDirectory;
  open_listing(s);
  for (int line = 1; line <= 4; ++line) s.home_directory = s.channels.read_line(kConfigChannel);
  if (s.home_directory.size() < kLeadInLength) fail("the listing's directory line is too short");
  s.home_directory = upper_case(std::string_view(s.home_directory).substr(kLeadInLength));
  s.channels.close(kConfigChannel);
  delete_scratch_listing(s.drives);
  s.error_message = messages::kDefault;
}

}  // namespace kestrel
