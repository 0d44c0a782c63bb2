/*
 * Runs secret protection against real key files in a temporary tree, with XDG_CONFIG_HOME pointed
 * at a subfolder of it. The key path follows that variable, so changing the folder within a test
 * plays the part of another user or of a specially prepared key file. The tests cover the stored
 * form and file modes, values that must not open, the move from the old form, and key files that
 * must be refused.
 */
#include "platform/secret.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/base64.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/test_dir.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;

// Points the key location at a fresh folder of its own for one test.
class SecretTest : public testing::Test {
 protected:
  void SetUp() override { useConfig("a"); }
  void TearDown() override {
    // One test's sink refers to a vector local to that test, so it must not stay set for the tests
    // that follow.
    setLogSink(nullptr);
    ::unsetenv("XDG_CONFIG_HOME");
  }
  // Makes the configuration folder only. The "brinmar" folder and the key below it are left to the
  // first protection, or to a test that wants to prepare them itself.
  fs::path useConfig(const std::string& name) {
    const fs::path dir = root_ / name;
    fs::create_directories(dir);
    ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    return dir;
  }
  // Must stay declared before `root_`: members are initialised in this order, and `root_` is bound
  // to a path obtained from this object.
  TestDir tmp_{"secret"};
  const fs::path& root_ = tmp_.path();
};

TEST_F(SecretTest, RoundTripsUnderAPrivateKeyFile) {
  EXPECT_EQ(protectSecret(""), "");
  EXPECT_EQ(unprotectSecret(""), "");

  const std::string a = protectSecret("sk-ship key ☂"), b = protectSecret("sk-ship key ☂");
  ASSERT_TRUE(a.starts_with("dpapi:")) << a;
  EXPECT_NE(a, b);  // a fresh nonce each time
  EXPECT_EQ(unprotectSecret(a), "sk-ship key ☂");
  EXPECT_EQ(unprotectSecret(b), "sk-ship key ☂");
  EXPECT_EQ(a.find("sk-ship"), std::string::npos);

  const fs::path key = root_ / "a" / "brinmar" / "secret.key";
  EXPECT_EQ(secretKeyPath(), key.string());
  // Beside the mail application's default data folder, never inside it.
  EXPECT_FALSE(key.string().starts_with(appDataDir() + "/Brinmar Mail/"));
  struct stat st {};
  ASSERT_EQ(::stat(key.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);
  ASSERT_EQ(::stat(key.parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(SecretTest, DamagedOrForeignValuesGiveNothing) {
  const std::string good = protectSecret("password1");
  // The prefix "dpapi:" is 6 characters long, so what follows is the base64 text.
  std::string box = *base64Decode(good.substr(6));
  std::string flipped = box;
  // The box has 12 + 9 + 16 = 37 bytes, so index 18 falls within the ciphertext (12 to 20). The
  // changed bit must make the tag check fail.
  flipped[flipped.size() / 2] ^= 1;
  const std::string cases[] = {
      "dpapi:" + base64Encode(flipped),                        // one bit changed
      "dpapi:" + base64Encode(box.substr(0, 20)),              // shorter than nonce and tag
      "dpapi:" + base64Encode(box.substr(0, box.size() - 1)),  // tag cut
      "dpapi:!!notbase64",
      "dpapi:",
      "password1",  // a clear value is not a stored form
      "DPAPI:" + good.substr(6),
  };
  for (const std::string& c : cases) {
    SCOPED_TRACE(c);
    EXPECT_EQ(unprotectSecret(c), "");
  }

  useConfig("b");  // another user's key (none yet, then its own)
  // No key exists in this folder yet, so loading fails. The second attempt, after protectSecret
  // has made a key here, gets as far as the tag check and fails there.
  EXPECT_EQ(unprotectSecret(good), "");
  ASSERT_FALSE(protectSecret("x").empty());
  EXPECT_EQ(unprotectSecret(good), "");
  // Going back to the first folder shows that the value and its key are still good, so the
  // failures above came from the key alone.
  useConfig("a");
  EXPECT_EQ(unprotectSecret(good), "password1");
}

TEST_F(SecretTest, OldUnprotectedValuesAreReadAndProtectedAtOnce) {
  const std::string old = "b64:" + base64Encode("relay-token");
  EXPECT_EQ(unprotectSecret(old), "relay-token");
  EXPECT_EQ(unprotectSecret("b64:%%%"), "");

  const MigratedSecret m = migrateSecret(old);
  EXPECT_EQ(m.plain, "relay-token");
  EXPECT_TRUE(m.changed);
  ASSERT_TRUE(m.stored.starts_with("dpapi:"));
  EXPECT_EQ(unprotectSecret(m.stored), "relay-token");

  // A value already in the new form must pass through untouched. Sealing it again would use
  // another nonce and change the text, so the settings file would be rewritten at every read.
  const MigratedSecret again = migrateSecret(m.stored);
  EXPECT_FALSE(again.changed);
  EXPECT_EQ(again.stored, m.stored);
  EXPECT_EQ(again.plain, "relay-token");
}

TEST_F(SecretTest, UnsafeKeyFilesAreNotUsedAndTheFailureIsLoggedWithoutTheSecret) {
  struct Case {
    std::string name;
    std::string content;
    mode_t mode;
  };
  // Each row breaks one rule only: the first has the right 32 bytes but a mode open to others,
  // while 31 and 33 sit on either side of the right size.
  const Case cases[] = {
      {"readable by others", std::string(32, 'k'), 0644},
      {"too short", std::string(31, 'k'), 0600},
      {"too long", std::string(33, 'k'), 0600},
  };
  std::vector<std::string> logged;
  setLogSink([&](std::string_view line) { logged.emplace_back(line); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = useConfig(c.name) / "brinmar";
    fs::create_directories(dir);
    const fs::path key = dir / "secret.key";
    // The temporary stream closes at the end of this statement. The chmod after it sets the mode
    // exactly, whatever the umask left.
    std::ofstream(key, std::ios::binary) << c.content;
    ::chmod(key.c_str(), c.mode);
    logged.clear();
    // The file exists, so protection must fail rather than put a new key in its place.
    EXPECT_EQ(protectSecret("hunter2-secret"), "");
    ASSERT_FALSE(logged.empty());
    for (const auto& line : logged) EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
    EXPECT_NE(logged.front().find("secret: protect failed"), std::string::npos) << logged.front();

    // Migration under a broken key drops the clear value rather than keep it.
    const MigratedSecret m = migrateSecret("b64:" + base64Encode("hunter2-secret"));
    EXPECT_EQ(m.plain, "hunter2-secret");
    EXPECT_TRUE(m.changed);
    EXPECT_EQ(m.stored, "");
  }

  // A key reached through a symbolic link is not taken either.
  const fs::path real = useConfig("real");
  // Creates a key that is valid in its own folder, which leaves the symbolic link as the reason
  // for the refusal below.
  ASSERT_FALSE(protectSecret("x").empty());
  const fs::path linked = useConfig("linked") / "brinmar";
  fs::create_directories(linked);
  fs::create_symlink(real / "brinmar" / "secret.key", linked / "secret.key");
  EXPECT_EQ(protectSecret("x"), "");
}

}  // namespace
}  // namespace brinmar
