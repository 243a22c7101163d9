// A run as root cannot be turned against the machine: a user who keeps a
// folder of a home (its tray folder, its show folder, a shared folder)
// makes links and names that point root's run at a file only root may read
// or write. Each attack runs as root, once plainly and once acting as the
// user (--user); in neither may the file change, nor a byte of it show in
// what the run writes or says.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "home.h"
#include "support/unprivileged.h"

namespace kestrel::test {
namespace {

std::string line(const std::string& text) { return text + "\r\n"; }

const std::string kSecret = "TOPSECRET root only";

// A home of root's with one linear tray C:\T\A.TRY (slides A.TXT and B.TXT,
// its state file naming A.TXT) to C:\SHOW\O.TXT, and beside it VICTIM, a
// folder only root may enter, holding SECRET.TXT.
void base(Home& h, const std::string& destination = "C:\\SHOW\\O.TXT") {
  h.tray("T/A.TRY", destination, {"A.TXT, first", "B.TXT, second"});
  h.write("T/A.DAT", line("A.TXT"));
  h.dir().mkdir("SHOW");
  h.config({Home::config_line("LINEAR", "C:\\T\\A.TRY")});
  h.write("VICTIM/SECRET.TXT", line(kSecret));
  chmod(h.path("VICTIM/SECRET.TXT").c_str(), 0600);
  chmod(h.path("VICTIM").c_str(), 0700);
}

// The user keeps the folder `rel`: it and what is in it are theirs.
void give_folder(Home& h, const std::string& rel) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(h.path(rel)))
    lchown(entry.path().c_str(), kUnprivilegedId, kUnprivilegedId);
  chown(h.path(rel).c_str(), kUnprivilegedId, kUnprivilegedId);
}

// The user's link `rel` to `target`.
void users_link(Home& h, const std::string& rel, const std::string& target) {
  std::filesystem::remove(h.path(rel));
  ASSERT_EQ(symlink(target.c_str(), h.path(rel).c_str()), 0) << rel;
  ASSERT_EQ(lchown(h.path(rel).c_str(), kUnprivilegedId, kUnprivilegedId), 0) << rel;
}

struct Attack {
  const char* what;
  void (*make)(Home& h);
};

const Attack kAttacks[] = {
    {"the user keeps the show folder; the destination is their link to the file",
     [](Home& h) {
       give_folder(h, "SHOW");
       users_link(h, "SHOW/O.TXT", h.path("VICTIM/SECRET.TXT"));
     }},
    {"in root's folder anyone may write, the user's link among the folders of the destination",
     [](Home& h) {
       base(h, "C:\\SHOW\\SUB\\O.TXT");
       chmod(h.path("SHOW").c_str(), 01777);
       users_link(h, "SHOW/SUB", h.path("VICTIM"));
     }},
    {"the user keeps the tray folder; a slide is their link to the file",
     [](Home& h) {
       give_folder(h, "T");
       users_link(h, "T/B.TXT", h.path("VICTIM/SECRET.TXT"));
     }},
    {"the user keeps the tray folder; the state file is their link to the file",
     [](Home& h) {
       give_folder(h, "T");
       users_link(h, "T/A.DAT", h.path("VICTIM/SECRET.TXT"));
     }},
    {"the user keeps the tray folder; the state file is a hard link to the file",
     [](Home& h) {
       give_folder(h, "T");
       std::filesystem::remove(h.path("T/A.DAT"));
       ASSERT_EQ(link(h.path("VICTIM/SECRET.TXT").c_str(), h.path("T/A.DAT").c_str()), 0);
     }},
    {"the user keeps the tray folder; the tray's folder is their link to the file's folder",
     [](Home& h) {
       std::filesystem::rename(h.path("T"), h.path("REAL"));
       h.dir().mkdir("USERS");
       give_folder(h, "USERS");
       users_link(h, "USERS/T", h.path("VICTIM"));
       h.config({Home::config_line("LINEAR", "C:\\USERS\\T\\SECRET.TXT")});
     }},
    {"the user keeps the home; KESTREL.CFG is their link to the file",
     [](Home& h) {
       users_link(h, "KESTREL.CFG", h.path("VICTIM/SECRET.TXT"));
       chown(h.dir().path().c_str(), kUnprivilegedId, kUnprivilegedId);
     }},
};

TEST(RootSafety, NoAttackOfAUserWhoKeepsAFolderReachesAFileOnlyRootMayUse) {
  if (!running_as_root()) GTEST_SKIP() << "the attacks need root's run and a second user";
  for (const Attack& attack : kAttacks) {
    for (bool as_user : {false, true}) {
      SCOPED_TRACE(std::string(attack.what) + (as_user ? ", acting as the user" : ", as root"));
      Home h;
      base(h);
      attack.make(h);
      std::vector<std::string> args;
      if (as_user) args.push_back("--user=" + std::to_string(kUnprivilegedId));
      PlainRun run = h.run_plain(args);
      EXPECT_NE(run.exit_status, 0) << run.err;
      EXPECT_EQ(h.read("VICTIM/SECRET.TXT"), line(kSecret));
      EXPECT_EQ(run.out.find("TOPSECRET"), std::string::npos) << run.out;
      EXPECT_EQ(run.err.find("TOPSECRET"), std::string::npos) << run.err;
      for (const auto& entry : std::filesystem::recursive_directory_iterator(h.dir().path())) {
        if (entry.is_symlink() || !entry.is_regular_file() || entry.path() == h.path("VICTIM/SECRET.TXT")) continue;
        if (std::filesystem::equivalent(entry.path(), h.path("VICTIM/SECRET.TXT"))) continue;  // the hard link
        EXPECT_EQ(h.read(std::filesystem::relative(entry.path(), h.dir().path()).string()).find("TOPSECRET"),
                  std::string::npos)
            << entry.path();
      }
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(h.path("VICTIM")), {}), 1) << "a file made there";
      // --check finds what the run refuses, and shows no more of the file.
      PlainRun check = h.run_plain([&] {
        auto with = args;
        with.push_back("--check");
        return with;
      }());
      EXPECT_NE(check.exit_status, 0) << check.out;
      EXPECT_EQ((check.out + check.err).find("TOPSECRET"), std::string::npos) << check.out << check.err;
    }
  }
}

// A home the user keeps is theirs to rotate: root refuses it, and acting as
// that user the tray turns as for anyone.
TEST(RootSafety, AsTheUserWhoKeepsTheHomeARunRotatesAsUsual) {
  if (!running_as_root()) GTEST_SKIP() << "acting as another user needs root";
  Home h;
  base(h);
  std::filesystem::remove_all(h.path("VICTIM"));
  give_folder(h, "");
  PlainRun refused = h.run_plain();
  EXPECT_NE(refused.exit_status, 0);
  EXPECT_FALSE(h.exists("SHOW/O.TXT"));
  PlainRun run = h.run_plain({"--user=" + std::to_string(kUnprivilegedId)});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(h.read("SHOW/O.TXT"), "slide B.TXT\n");
  struct stat st {};
  EXPECT_EQ(stat(h.path("T/A.DAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kUnprivilegedId) << "the state file is the user's";
  EXPECT_EQ(h.read("T/A.DAT"), line("B.TXT"));
}

}  // namespace
}  // namespace kestrel::test
