#include "host/environment.h"

#include <gtest/gtest.h>

namespace kestrel {
namespace {

TEST(Environment, FindsTheVariableNamedAndNoOther) {
  Environment env({"PATH=/bin:/usr/bin", "PATHS=x", "EMPTY=", "A=B=C", "NOEQUALS"});
  EXPECT_EQ(env.get("PATH"), "/bin:/usr/bin");
  EXPECT_EQ(env.get("PATHS"), "x");
  EXPECT_EQ(env.get("PAT"), std::nullopt);  // a name is not a prefix
  EXPECT_EQ(env.get("EMPTY"), "");          // set, and empty
  EXPECT_TRUE(env.has("EMPTY"));
  EXPECT_EQ(env.get("A"), "B=C");           // the value is all after the first "="
  EXPECT_EQ(env.get("NOEQUALS"), std::nullopt);
  EXPECT_EQ(env.get("path"), std::nullopt);  // POSIX names have a letter case
  EXPECT_EQ(env.value("UNSET"), "");
  Environment windows({"Path=C:\\BIN"}, Environment::Names::kBlindToCase);
  EXPECT_EQ(windows.get("PATH"), "C:\\BIN");
}

TEST(Environment, AChildGetsTheSettingInPlaceOfTheOldOne) {
  Environment env({"HOME=/root", "KESTREL_DRIVES=C=/old", "TERM=xterm"});
  EXPECT_EQ(env.with("KESTREL_DRIVES", "C=/new"),
            (std::vector<std::string>{"HOME=/root", "TERM=xterm", "KESTREL_DRIVES=C=/new"}));
  Environment windows({"kestrel_drives=C=/old", "TERM=xterm"}, Environment::Names::kBlindToCase);
  EXPECT_EQ(windows.with("KESTREL_DRIVES", "C=/new"), (std::vector<std::string>{"TERM=xterm", "KESTREL_DRIVES=C=/new"}));
  env.unset("TERM");
  env.set("COMSPEC", "C:\\X.COM");
  EXPECT_EQ(env.entries(), (std::vector<std::string>{"HOME=/root", "KESTREL_DRIVES=C=/old", "COMSPEC=C:\\X.COM"}));
}

// Names are answered from what their first lookup found, so a change must
// be seen at the next lookup, whether it sets a name found missing, changes
// one found, or takes it out; past the names kept, each lookup looks.
TEST(Environment, ALookupSeesTheChangesMadeSinceTheLast) {
  Environment env({"PATH=/bin", "TERM=xterm"});
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(env.get("PATH"), "/bin");
    EXPECT_EQ(env.view("COMSPEC"), std::nullopt);
  }
  env.set("COMSPEC", "C:\\X.COM");
  env.set("PATH", "/usr/bin");
  EXPECT_EQ(env.view("COMSPEC"), "C:\\X.COM");
  EXPECT_EQ(env.get("PATH"), "/usr/bin");
  env.unset("COMSPEC");
  EXPECT_EQ(env.view("COMSPEC"), std::nullopt);
  Environment copy = env;
  copy.set("TERM", "vt100");
  EXPECT_EQ(copy.get("TERM"), "vt100");
  EXPECT_EQ(env.get("TERM"), "xterm");
  for (int i = 0; i < 40; ++i) EXPECT_EQ(env.get("N" + std::to_string(i)), std::nullopt) << i;
  env.set("N39", "set");
  EXPECT_EQ(env.get("N39"), "set");
  EXPECT_EQ(env.get("PATH"), "/usr/bin");
  Environment windows({"Path=C:\\BIN"}, Environment::Names::kBlindToCase);
  EXPECT_EQ(windows.get("PATH"), "C:\\BIN");
  EXPECT_EQ(windows.get("path"), "C:\\BIN");
}

}  // namespace
}  // namespace kestrel
