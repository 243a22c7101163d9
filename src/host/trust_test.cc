// The link rule and the folders a run as root acts in, case by case.
#include "host/trust.h"

#include <gtest/gtest.h>

namespace kestrel {
namespace {

constexpr uint32_t kRoot = 0;
// Two unequal ids, neither of them root's; the rules only compare ids for equality, so the values
// carry no further meaning.
constexpr uint32_t kMe = 1000;
constexpr uint32_t kOther = 4242;

// The group defaults to root's, so group write counts against a folder only in the case that
// passes group 100.
FileStatus owned(uint32_t owner, uint32_t permissions, uint32_t group = 0) {
  FileStatus st;
  st.owner = owner;
  st.group = group;
  st.permissions = permissions;
  return st;
}

// Each row fixes the link's owner, the folder and the acting user. Where kOther owns both link and
// folder and kMe acts, the sticky bit alone decides: with 0777 the link is refused, with 01777 it
// is followed.
TEST(LinkRule, FollowsOnlyTheRunsOwnLinksRootsAndInAStickyFolderItsOwners) {
  struct Case {
    const char* what;
    uint32_t link_owner;
    FileStatus folder;
    uint32_t user;
    bool followed;
  } cases[] = {
      {"my own link in my folder", kMe, owned(kMe, 0755), kMe, true},
      {"root's link in root's folder", kRoot, owned(kRoot, 0755), kMe, true},
      {"root's link in /tmp", kRoot, owned(kRoot, 01777), kMe, true},
      {"another user's link in root's folder, for root", kOther, owned(kRoot, 0755), kRoot, false},
      {"the folder owner's link, not sticky, for root", kOther, owned(kOther, 0755), kRoot, false},
      {"the folder owner's link, not sticky, for me", kOther, owned(kOther, 0777), kMe, false},
      {"the folder owner's link in a sticky folder", kOther, owned(kOther, 01777), kMe, true},
      {"another user's link in /tmp", kOther, owned(kRoot, 01777), kMe, false},
      {"another user's link in /tmp, for root", kOther, owned(kRoot, 01777), kRoot, false},
  };
  for (const auto& c : cases) {
    // The link's own mode and its link flag play no part in the answer; only its owner is
    // compared.
    FileStatus link = owned(c.link_owner, 0777);
    link.link = true;
    EXPECT_EQ(may_follow_link(link, c.folder, c.user), c.followed) << c.what;
  }
}

// Acting and passing through differ in one row alone, root in its own 01777 folder: the others'
// write bit forbids acting, while root's ownership together with the sticky bit allows passing.
// The same mode on kOther's folder fails both, because root does not own it.
TEST(RootsFolders, RootActsOnlyWhereNoOtherUserMayChangeAndPassesThroughStickyFolders) {
  struct Case {
    const char* what;
    FileStatus folder;
    uint32_t user;
    bool acts;
    bool passes;
  } cases[] = {
      {"root's folder", owned(kRoot, 0755), kRoot, true, true},
      {"root's folder, group root may write", owned(kRoot, 0775, 0), kRoot, true, true},
      {"root's folder, another group may write", owned(kRoot, 0775, 100), kRoot, false, false},
      {"root's folder anyone may write", owned(kRoot, 0777), kRoot, false, false},
      {"root's sticky folder anyone may write, as /tmp", owned(kRoot, 01777), kRoot, false, true},
      {"a user's folder", owned(kOther, 0755), kRoot, false, false},
      {"a user's folder only root may enter", owned(kOther, 0700), kRoot, false, false},
      {"a user's sticky folder", owned(kOther, 01777), kRoot, false, false},
      {"for an ordinary user, another user's folder", owned(kOther, 0777), kMe, true, true},
      {"for an ordinary user, /tmp", owned(kRoot, 01777), kMe, true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(may_act_in(c.folder, c.user).ok(), c.acts) << c.what;
    EXPECT_EQ(may_pass_through(c.folder, c.user).ok(), c.passes) << c.what;
  }
}

}  // namespace
}  // namespace kestrel
