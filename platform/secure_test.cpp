/*
 * Tests the risky-name rule, the checks before opening, folder restriction, random keys and the
 * base64 helpers. The name and path rules are tables whose rows run under a trace showing the
 * input, so a failure names its case. The folder tests work on real entries in a temporary folder,
 * because those functions ask the file system.
 */
#include "platform/secure.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "platform/base64.h"
#include "platform/test_dir.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;

TEST(RiskyToOpen, JudgesTheLastElementsExtension) {
  struct Case {
    std::string_view name;
    bool risky;
  };
  // In the "C:\\Users" row the colon is not in the last element, so ".bat" is what makes it risky.
  // The "notes.txt:evil" row is the opposite: the colon alone decides.
  const Case cases[] = {
      {"/home/m/Report.PDF", false},           // upper case of a safe type
      {"/home/m/setup.exe. ", true},           // trailing dot and blank are ignored
      {"C:\\Users\\m\\INSTALL.BAT", true},     // Windows separators split too
      {"/home/m/notes.txt:evil", true},        // a colon in the last element
      {"/home/m/README", false},               // no extension
      {"/home/m/tool.exe/readme.txt", false},  // risky-looking folder, plain file
      {"  run.Sh  ", true},
      {"archive.tar.gz", false},
      {"launcher.desktop", true},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    EXPECT_EQ(RiskyToOpen(c.name), c.risky);
  }
}

TEST(CheckOpen, RefusesNonLocalAndRiskyPaths) {
  struct Case {
    std::string_view path;
    std::string code, detail;  // empty code: allowed
  };
  // The row with a NUL gives its length, 6 + 1 + 4 = 11, because a view made from the plain
  // literal would end at "/srv/a" and be allowed. Rows with "open_risky" expect the lowered
  // extension, with trailing dots and blanks gone.
  const Case cases[] = {
      {"/srv/ship/cert.pdf", "", ""},
      {"//srv/share/cert.pdf", "", ""},  // still an absolute path here
      {"docs/cert.pdf", "open_fail", "not a local path"},
      {"\\\\server\\share\\cert.pdf", "open_fail", "not a local path"},  // UNC is not local
      {"C:\\docs\\cert.pdf", "open_fail", "not a local path"},
      {"file:///srv/cert.pdf", "open_fail", "not a local path"},
      {"", "open_fail", "not a local path"},
      {std::string_view("/srv/a\0.pdf", 11), "open_fail", "not a local path"},
      {"/srv/a\n.pdf", "open_fail", "not a local path"},
      {"/srv/ship/Fix.BAT", "open_risky", ".bat"},
      {"/srv/ship/setup.exe. ", "open_risky", ".exe"},
      {"/srv/ship/a:b", "open_risky", ""},  // colon without an extension
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path));
    const Status st = CheckOpenPath(c.path);
    // Allowed rows stop here, since error() may not be read from a Status that holds success. The
    // message in the expectation is evaluated only when it fails.
    if (c.code.empty()) {
      EXPECT_TRUE(st.has_value()) << st.error().text();
      continue;
    }
    ASSERT_FALSE(st.has_value());
    EXPECT_EQ(st.error().code, c.code);
    EXPECT_EQ(st.error().detail, c.detail);
  }
}

TEST(CheckOpen, FolderMustExistAndBeAFolder) {
  const TestDir tmp("checkfolder");
  const fs::path& dir = tmp.path();
  fs::create_directories(dir);
  const std::string file = (dir / "f.txt").string();
  std::FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_TRUE(f);
  std::fclose(f);

  EXPECT_TRUE(CheckOpenFolder(dir.string()).has_value());
  // An existing file and a missing entry take different branches of the check but must give the
  // same detail.
  EXPECT_EQ(CheckOpenFolder(file).error().detail, "not a folder");
  EXPECT_EQ(CheckOpenFolder((dir / "missing").string()).error().detail, "not a folder");
  EXPECT_EQ(CheckOpenFolder("relative/dir").error().detail, "not a local path");
  EXPECT_EQ(CheckOpenFolder("relative/dir").error().code, "open_fail");
}

TEST(RestrictDir, MakesAFolderOwnerOnly) {
  const TestDir tmp("restrict");
  const fs::path& dir = tmp.path();
  fs::create_directories(dir);
  ::chmod(dir.c_str(), 0777);
  // The folder was just widened to 0777, so the mode read back below can only come from the call
  // under test.
  ASSERT_TRUE(RestrictDir(dir.string()).has_value());
  struct stat st {};
  ASSERT_EQ(::stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  const Status missing = RestrictDir((dir / "missing").string());
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().code, "restrict_fail");
  const std::string file = (dir / "file").string();
  std::fclose(std::fopen(file.c_str(), "w"));
  // The path exists but is a plain file, so this reaches the folder test rather than the failed
  // stat of the case above.
  EXPECT_FALSE(RestrictDir(file).has_value());
}

TEST(RandomKey, KeysAndNoncesHaveTheirFormAndDiffer) {
  std::set<std::string> seen;
  // 50 rounds add two strings each, so the set must end with 100 entries; a single repeat would
  // leave fewer. A key and a nonce cannot be mistaken for each other, as their lengths are 43 and
  // 24.
  for (int i = 0; i < 50; ++i) {
    const std::string k = RandomKey(), n = Nonce();
    ASSERT_EQ(k.size(), 43u);
    ASSERT_EQ(
        k.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
        std::string::npos);
    ASSERT_EQ(n.size(), 24u);
    // Decoding back to 18 bytes shows that the nonce carries its full randomness, not merely the
    // right number of characters.
    auto raw = base64Decode(n);
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->size(), 18u);
    seen.insert(k);
    seen.insert(n);
  }
  EXPECT_EQ(seen.size(), 100u);
}

TEST(Base64, RoundTripsAndRejectsMalformedText) {
  EXPECT_EQ(base64Encode(""), "");
  EXPECT_EQ(base64Encode("f"), "Zg==");
  EXPECT_EQ(base64Encode("fo"), "Zm8=");
  EXPECT_EQ(base64Encode("foo"), "Zm9v");
  // The 16 bits split into 62, 63 and, padded with two zero bits, 60, which this alphabet writes
  // as "-", "_" and "8". Standard base64 would give "+/8=".
  EXPECT_EQ(base64URLEncode("\xfb\xff"), "-_8");
  EXPECT_EQ(base64Decode("Zm9vYg==").value_or("?"), "foob");
  // Line breaks within the text are skipped, not treated as malformed.
  EXPECT_EQ(base64Decode("Zm9v\r\nYmE=").value_or("?"), "fooba");
  // In order: a length that is not a multiple of 4, two with a character after the padding, too
  // much padding, leftover bits that are not zero ("h" is 33, where "g" is 32), and the URL-safe
  // alphabet, which the standard decoder must refuse.
  for (std::string_view bad : {"Zm9", "Zm=v", "Zg=a", "Z===", "Zh==", "-_8A"}) {
    SCOPED_TRACE(std::string(bad));
    EXPECT_FALSE(base64Decode(bad));
  }
}

}  // namespace
}  // namespace brinmar
