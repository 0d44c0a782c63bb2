#include "platform/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/test_dir.h"
#include "platform/test_env.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;

TEST(Paths, FoldersFollowTheEnvironment) {
  const TestDir tmp("home");
  const fs::path& home = tmp.path();
  fs::create_directories(home / ".config");
  EnvGuard env;
  env.set("HOME", home.c_str());
  env.set("XDG_CONFIG_HOME", nullptr);
  env.set("TMPDIR", nullptr);
  EXPECT_EQ(appDataDir(), (home / ".config").string());
  EXPECT_EQ(tempDir(), "/tmp");
  // Without a configured Documents folder the helper answers the home folder itself.
  EXPECT_EQ(docsDir(), (home / "Documents").string());

  env.set("XDG_CONFIG_HOME", "relative/ignored");
  EXPECT_EQ(appDataDir(), (home / ".config").string());
  env.set("XDG_CONFIG_HOME", (home / "cfg/").c_str());
  EXPECT_EQ(appDataDir(), (home / "cfg").string());
  env.set("TMPDIR", "/var/tmp");
  EXPECT_EQ(tempDir(), "/var/tmp");

  fs::create_directories(home / "cfg");
  std::ofstream(home / "cfg" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n";
  EXPECT_EQ(docsDir(), (home / "Papers").string());
}

TEST(Paths, ExePathNamesThisProgram) {
  const std::string exe = exePath();
  ASSERT_FALSE(exe.empty());
  EXPECT_EQ(fs::path(exe).filename(), "platform_tests");
}

}  // namespace
}  // namespace brinmar
