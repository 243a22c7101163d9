// Named temporaries: made only where the name is free, and what killed runs
// left swept, whichever kind of temporary the run itself makes.
#include "host/atomic_file.h"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/failure.h"
#include "support/fake_file_system.h"
#include "support/scratch_dir.h"

namespace kestrel {
namespace {

using Fake = test::FakeFileSystem;

// The name this process gives its named temporary for `name`.
std::string own_temporary(const std::string& name) {
  return ".~" + name + "." + std::to_string(getpid()) + ".kestrel-tmp";
}

// Gives `folder` the default ACL u::rw-, g::r--, o::---; false where its
// file system has no ACLs.
bool give_default_acl(const std::string& folder) {
  struct Entry {
    uint16_t tag, perm;
    uint32_t id;
  };
  struct {
    uint32_t version = 2;
    Entry entries[3] = {{0x01, 6, ~0u}, {0x04, 4, ~0u}, {0x20, 0, ~0u}};
  } acl;
  return setxattr(folder.c_str(), "system.posix_acl_default", &acl, sizeof acl, 0) == 0;
}

TEST(NamedTemporary, WhatAnotherMadeAtItsNameIsNeverOpenedOrWrittenThrough) {
  struct Case {
    const char* what;
    void (*make)(const test::ScratchDir& dir, const std::string& at);
  } cases[] = {
      {"a link to another file",
       [](const test::ScratchDir& dir, const std::string& at) {
         ASSERT_EQ(symlink((dir / "VICTIM").c_str(), at.c_str()), 0);
       }},
      {"a file", [](const test::ScratchDir&, const std::string& at) { test::ScratchDir::write_at(at, "planted\n"); }},
      {"a named pipe", [](const test::ScratchDir&, const std::string& at) { ASSERT_EQ(mkfifo(at.c_str(), 0666), 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::ScratchDir dir;
    dir.write("VICTIM", "victim\n");
    dir.write("STATE.DAT", "old\r\n");
    c.make(dir, dir / own_temporary("STATE.DAT"));
    Fake files;
    files.refuse(Fake::kCreateUnnamed, ErrorKind::kOther);  // as where there are no unnamed files
    replace_file(dir / "STATE.DAT", "new\r\n", files);
    EXPECT_EQ(dir.read("STATE.DAT"), "new\r\n");
    EXPECT_EQ(dir.read("VICTIM"), "victim\n");
    EXPECT_FALSE(dir.exists(own_temporary("STATE.DAT")));
  }
}

TEST(NamedTemporary, ThoseOfDeadRunsAreSweptByARunWithUnnamedFilesToo) {
  for (bool named : {false, true}) {
    SCOPED_TRACE(named ? "a run with named temporaries" : "a run with unnamed files");
    test::ScratchDir dir;
    dir.write("STATE.DAT", "old\r\n");
    // No process has a number this large.
    const std::string dead = ".~OTHER.DAT.2147483646.kestrel-tmp";
    dir.write(dead, std::string(4096, 'x'));
    dir.write(".~EMPTY.DAT.2147483645.kestrel-tmp", "");
    Fake files;
    if (named) files.refuse(Fake::kCreateUnnamed, ErrorKind::kOther);
    replace_file(dir / "STATE.DAT", "new\r\n", files);
    EXPECT_FALSE(dir.exists(dead));
    EXPECT_FALSE(dir.exists(".~EMPTY.DAT.2147483645.kestrel-tmp"));
    EXPECT_EQ(dir.read("STATE.DAT"), "new\r\n");
  }
}

// Named temporaries, as on a file system without unnamed ones: a dead run's
// leftover is swept by the first replacement in its folder, and a run sweeps
// each folder once; without a run's memory every replacement sweeps.
TEST(AtomicReplacement, SweepsADeadRunsLeftoversOnceARun) {
  test::ScratchDir dir;
  auto files = make_host_file_system({.named_temporaries_only = true});
  const std::string leftover = ".~A.TXT.999999999.kestrel-tmp";  // no process has that number
  dir.write(leftover, "half");
  SweptFolders swept;
  replace_file(dir / "A.TXT", "one", *files, &swept);
  EXPECT_FALSE(dir.exists(leftover));
  EXPECT_EQ(dir.read("A.TXT"), "one");

  dir.write(leftover, "half");
  replace_file(dir / "A.TXT", "two", *files, &swept);
  EXPECT_TRUE(dir.exists(leftover)) << "the folder was swept already this run";

  replace_file(dir / "A.TXT", "three", *files);
  EXPECT_FALSE(dir.exists(leftover));
  EXPECT_EQ(dir.read("A.TXT"), "three");
}

// A replaced file keeps its owner and group. Where it has those a new file
// gets in its folder, as the run's own files have, no change of owner is
// made: each file made is asked what it got (the folder may have changed
// since the last). Where the folder gives its new files another group (set-group-ID,
// a group not the run's), or the file is another user's, the file is given
// back its own.
TEST(AtomicReplacement, KeepsTheOwnerAndGroupAndChangesThemOnlyWhereANewFileDiffers) {
  test::ScratchDir dir;
  dir.mkdir("MINE");
  dir.write("MINE/A.TXT", "a");
  dir.write("MINE/B.TXT", "b");
  Fake files;
  SweptFolders swept;
  for (const char* name : {"MINE/A.TXT", "MINE/B.TXT", "MINE/A.TXT"}) replace_file(dir / name, "new", files, &swept);
  EXPECT_EQ(files.count(Fake::kSetOwner), 0);
  EXPECT_EQ(files.count(Fake::kFileStatus), 3) << "asked of each file made";
  EXPECT_EQ(dir.read("MINE/B.TXT"), "new");
  replace_file(dir / "MINE/A.TXT", "again", files);
  EXPECT_EQ(files.count(Fake::kSetOwner), 1) << "without a run's memory of the folder, as before";

  if (geteuid() != 0) return;  // only root may give files and folders away
  constexpr uid_t kOther = 65534;
  constexpr gid_t kOtherGroup = 65533;
  struct stat st {};
  dir.mkdir("SETGID");
  ASSERT_EQ(chown((dir / "SETGID").c_str(), geteuid(), kOtherGroup), 0);
  ASSERT_EQ(chmod((dir / "SETGID").c_str(), 02755), 0);
  dir.write("SETGID/A.TXT", "a");  // made before the set-group-ID bit counts: the run's own group
  ASSERT_EQ(chown((dir / "SETGID/A.TXT").c_str(), geteuid(), getegid()), 0);
  dir.write("MINE/THEIRS.TXT", "t");
  ASSERT_EQ(chown((dir / "MINE/THEIRS.TXT").c_str(), kOther, kOtherGroup), 0);
  for (const char* name : {"SETGID/A.TXT", "SETGID/A.TXT", "MINE/THEIRS.TXT"}) {
    SCOPED_TRACE(name);
    struct stat before {};
    ASSERT_EQ(stat((dir / name).c_str(), &before), 0);
    replace_file(dir / name, "replaced", files, &swept);
    ASSERT_EQ(stat((dir / name).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, before.st_uid);
    EXPECT_EQ(st.st_gid, before.st_gid);
    EXPECT_EQ(dir.read(name), "replaced");
  }
}

// A replaced file keeps its permission bits. Where an unnamed file made in
// its folder gets the bits it is made with less the umask (the first one the
// run makes there tells), a file whose bits the umask leaves is made with
// them and needs no change; any other file, and every file of a folder
// whose default ACL changes what a new file gets, has its bits given after.
TEST(AtomicReplacement, GivesThePermissionBitsAsTheFileIsMadeWhereTheFolderAddsNothing) {
  mode_t mask = umask(022);
  test::ScratchDir dir;
  dir.mkdir("PLAIN");
  dir.mkdir("ACL");
  // A new file there is no one else's to read.
  bool acl_set = give_default_acl(dir / "ACL");
  for (const char* folder : {"PLAIN", "ACL"}) {
    SCOPED_TRACE(folder);
    if (std::string(folder) == "ACL" && !acl_set) continue;  // no ACLs on this file system
    std::string at = dir / folder;
    struct Case {
      const char* name;
      mode_t mode;
      bool at_once;  // in a folder that adds nothing
    } cases[] = {
        {"A", 0644, false},  // the first: made rw-rw-rw- to tell what the folder gives
        {"B", 0640, true},  {"A", 0644, true}, {"X", 0755, false}, {"W", 0666, false}, {"R", 0400, true},
    };
    Fake files;
    SweptFolders swept;
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      std::string path = at + "/" + c.name;
      if (!std::filesystem::exists(path)) test::ScratchDir::write_at(path, "old");
      ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
      int before = files.count(Fake::kSetPermissions);
      replace_file(path, "new", files, &swept);
      struct stat st {};
      ASSERT_EQ(stat(path.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, c.mode);
      EXPECT_EQ(dir.read(std::string(folder) + "/" + c.name), "new");
      bool at_once = c.at_once && std::string(folder) == "PLAIN";
      EXPECT_EQ(files.count(Fake::kSetPermissions) - before, at_once ? 0 : 1);
    }
  }
  umask(mask);
}

// What a new file gets in a folder may change while a run goes on: another
// program gives the folder a default ACL, or another group and the
// set-group-ID bit, between two of the run's replacements there. A file
// replaced after that still keeps its own bits, owner and group.
TEST(AtomicReplacement, KeepsTheModeAndGroupWhereTheFolderChangesBetweenTwoReplacements) {
  mode_t mask = umask(022);
  test::ScratchDir dir;
  dir.mkdir("F");
  for (const char* name : {"F/A.TXT", "F/B.TXT", "F/C.TXT"}) {
    dir.write(name, "old");
    ASSERT_EQ(chmod((dir / name).c_str(), 0644), 0);
  }
  Fake files;
  SweptFolders swept;
  replace_file(dir / "F/A.TXT", "new", files, &swept);  // the first one made there tells
  struct stat st {};
  ASSERT_EQ(stat((dir / "F/A.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644);

  // A default ACL given to the folder meanwhile.
  if (give_default_acl(dir / "F")) {
    replace_file(dir / "F/B.TXT", "new", files, &swept);
    ASSERT_EQ(stat((dir / "F/B.TXT").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644) << "a default ACL given to the folder after the first replacement";
    EXPECT_EQ(dir.read("F/B.TXT"), "new");
    ASSERT_EQ(removexattr((dir / "F").c_str(), "system.posix_acl_default"), 0);
  }
  umask(mask);

  if (geteuid() != 0) return;  // only root may give a folder any group
  constexpr gid_t kOtherGroup = 65533;
  struct stat before {};
  ASSERT_EQ(stat((dir / "F/C.TXT").c_str(), &before), 0);
  ASSERT_NE(before.st_gid, kOtherGroup);
  ASSERT_EQ(chown((dir / "F").c_str(), geteuid(), kOtherGroup), 0);
  ASSERT_EQ(chmod((dir / "F").c_str(), 02755), 0);
  replace_file(dir / "F/C.TXT", "new", files, &swept);
  ASSERT_EQ(stat((dir / "F/C.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, before.st_uid);
  EXPECT_EQ(st.st_gid, before.st_gid) << "the folder made set-group-ID after the first replacement";
  EXPECT_EQ(dir.read("F/C.TXT"), "new");
}

// The replacement made right after replaceable takes what it found: the
// file behind a link, the permission bits to keep, and whether there is a
// file at all. A name that is no link is looked at once, by its own status.
TEST(AtomicReplacement, AfterReplaceableLooksAtAPlainNameOnce) {
  struct Case {
    const char* what;
    bool link;     // the name is a link to TARGET
    bool missing;  // nothing there yet
    int looks;     // the looks at the name replaceable and the replacement make
  } cases[] = {
      {"a file", false, false, 1},
      {"a name not made yet", false, true, 1},
      {"a link to a file", true, false, 3},  // its status, its target, and the link rule's look
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::ScratchDir dir;
    std::string name = c.link ? "LINK" : "TARGET";
    if (!c.missing) {
      dir.write("TARGET", "old\r\n");
      ASSERT_EQ(chmod((dir / "TARGET").c_str(), 0640), 0);
    }
    if (c.link) {
      ASSERT_EQ(symlink("TARGET", (dir / "LINK").c_str()), 0);
    }
    Fake files;
    ReplacementTarget found;
    ASSERT_TRUE(replaceable(dir / name, files, Links::kFollow, &found).ok());
    EXPECT_EQ(found.path, dir / "TARGET");
    EXPECT_EQ(found.exists, !c.missing);
    AtomicReplacement replacement(found, files, nullptr);
    replacement.write("new\r\n");
    replacement.commit();
    EXPECT_EQ(dir.read("TARGET"), "new\r\n");
    if (c.link) {
      EXPECT_TRUE(std::filesystem::is_symlink(dir / "LINK"));
    }
    struct stat st {};
    ASSERT_EQ(stat((dir / "TARGET").c_str(), &st), 0);
    if (!c.missing) {
      EXPECT_EQ(st.st_mode & 07777, 0640u);
    }
    int looks = 0;
    for (Fake::Op op : {Fake::kStatus, Fake::kLinkStatus, Fake::kReadLink, Fake::kNameExists})
      looks += files.count(op, dir / name);
    EXPECT_EQ(looks, c.looks);
  }
}

}  // namespace
}  // namespace kestrel

namespace kestrel {
namespace {

// replaceable leaves the check of the folder to the replacement that
// follows it, which asks the same of the folder by making its temporary file
// there: a replacement that succeeds costs no check of the folder, and one
// that fails is told by the check it left. Without a replacement to follow,
// the folder is checked at once.
TEST(Replaceable, LeavesTheFolderToTheReplacementThatFollows) {
  for (bool may_take : {true, false}) {
    SCOPED_TRACE(may_take ? "a folder that may take a new file" : "a folder that may not");
    test::ScratchDir dir;  // A.DAT is a new file: only its folder is checked
    Fake files;
    if (!may_take) {
      files.refuse(Fake::kCheckWritable, ErrorKind::kDenied);
      files.refuse(Fake::kCreateUnnamed, ErrorKind::kDenied);
      files.refuse(Fake::kCreatePrivate, ErrorKind::kDenied);
    }
    auto folder_checks = [&] {
      int n = 0;
      for (const auto& call : files.calls()) n += call.op == Fake::kCheckWritable && call.path == dir.path();
      return n;
    };
    EXPECT_EQ(replaceable(dir / "A.DAT", files).ok(), may_take) << "checked at once";
    EXPECT_EQ(folder_checks(), 1);
    ReplacementTarget found;
    ASSERT_TRUE(replaceable(dir / "A.DAT", files, Links::kFollow, &found).ok() || !may_take);
    EXPECT_EQ(folder_checks(), 1) << "left to the replacement";
    bool replaced = false;
    try {
      AtomicReplacement replacement(found, files, nullptr);
      replacement.write("new\r\n");
      replacement.commit();
      replaced = true;
    } catch (const Failure&) {
      EXPECT_EQ(folder_check(found, files).kind, ErrorKind::kDenied);
    }
    EXPECT_EQ(replaced, may_take);
    EXPECT_EQ(dir.exists("A.DAT"), may_take);
    EXPECT_EQ(folder_checks(), may_take ? 1 : 2);
  }
}

}  // namespace
}  // namespace kestrel
