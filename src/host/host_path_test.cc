/*
 * Checks the path functions on literal strings, with no file touched. Where two functions promise
 * the same result, one in place or in one piece and the other built from parts, they are held
 * against each other, so a change to either must keep both in step.
 */
#include "host/host_path.h"

#include <gtest/gtest.h>

namespace kestrel {
namespace {

using Parts = std::vector<std::string>;

TEST(HostPath, SplitsJoinsAndFollowsLinksInTheOneForm) {
  EXPECT_EQ(split_host_path("/srv//show/"), (Parts{"srv", "show"}));
  EXPECT_EQ(split_host_path("/"), Parts{});
  EXPECT_EQ(join_host_path(split_host_path("/srv//show/")), "/srv/show");
  EXPECT_EQ(join_host_path({}), "/");
  EXPECT_EQ(path_in("/", "A.GIF"), "/A.GIF");
  EXPECT_EQ(path_in("/srv", "A.GIF"), "/srv/A.GIF");
  EXPECT_EQ(folder_of("/srv/A.GIF"), "/srv");
  EXPECT_EQ(folder_of("/A.GIF"), "/");
  EXPECT_EQ(name_of("/srv/A.GIF"), "A.GIF");
  EXPECT_EQ(link_target_path("/srv/show/NOW.GIF", "/pics/A.GIF"), "/pics/A.GIF");
  // The ".." stays: dropping it together with "show" would be wrong if "show" were itself a link.
  EXPECT_EQ(link_target_path("/srv/show/NOW.GIF", "../A.GIF"), "/srv/show/../A.GIF");
}

TEST(HostPath, APathBuiltInPlaceIsTheOneJoined) {
  std::string path = "/";
  add_to_path(path, "srv");
  EXPECT_EQ(path, "/srv");
  add_to_path(path, "A.GIF");
  EXPECT_EQ(path, path_in("/srv", "A.GIF"));
  EXPECT_EQ(folder_view(path), folder_of(path));
  remove_last_part(path);
  EXPECT_EQ(path, "/srv");
  remove_last_part(path);
  EXPECT_EQ(path, "/");
  // Once more at the root, which has to stay "/" and not become empty.
  remove_last_part(path);
  EXPECT_EQ(path, "/");
  EXPECT_EQ(folder_view("/A.GIF"), "/");
  EXPECT_EQ(folder_view("A.GIF"), ".");
}

TEST(HostPath, ANormalPathIsTheOneSplitAndJoined) {
  // "srv/show" gains its leading slash, and "" and "//" both come out as "/".
  for (const char* path : {"/srv//show/", "/", "", "//", "srv/show", "/srv/show", "/a//b///c"})
    EXPECT_EQ(normal_host_path(path), join_host_path(split_host_path(path))) << path;
  struct Case {
    const char* path;
    const char* folder;
    bool within;
  } cases[] = {
      {"/srv/show/A.GIF", "/srv", true}, {"/srv", "/srv", true},  {"/srv/show", "/", true},
      {"/", "/", true},                  {"/sr", "/srv", false},  {"/srvx/A", "/srv", false},
      {"/srv/show", "/srv/show/A", false}, {"/", "/srv", false},
  };
  // "/srvx/A" is the case a bare prefix test would get wrong, and "/srv/show" in "/srv/show/A" has
  // the folder longer than the path.
  for (const auto& k : cases) EXPECT_EQ(path_is_within(k.path, k.folder), k.within) << k.path << " in " << k.folder;
}

#ifndef _WIN32
TEST(HostPath, APathListInTheHostsFormIsCutAtColonsAndADosOneIsLeftToTheDrives) {
  EXPECT_EQ(host_path_list("/usr/bin::/bin:"), (Parts{"/usr/bin", "/bin"}));
  // An empty list is still a list in the host's form: it gives no folders, which differs from the
  // nullopt below.
  EXPECT_EQ(host_path_list(""), Parts{});
  // A backslash is enough to mark a DOS list even with one entry and no ";". The next case has the
  // ";" and no backslash.
  EXPECT_EQ(host_path_list("C:\\BIN"), std::nullopt);
  EXPECT_EQ(host_path_list("C:;D:"), std::nullopt);
}
#endif

}  // namespace
}  // namespace kestrel
