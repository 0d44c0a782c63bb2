#include "platform/desktop.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/log.h"
#include "platform/test_dir.h"
#include "platform/test_env.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;

TEST(SysLang, RussianFamilyGivesRuEverythingElseEn) {
  struct Case {
    const char *lcAll, *lcMessages, *lang;
    std::string want;
  };
  const Case cases[] = {
      {nullptr, nullptr, "uk_UA.UTF-8", "ru"},
      {nullptr, nullptr, "de_DE.UTF-8", "en"},
      {nullptr, nullptr, "ru_RU.UTF-8", "ru"},
      {nullptr, nullptr, "be_BY@latin", "ru"},
      {nullptr, nullptr, "kk_KZ", "ru"},
      {nullptr, nullptr, "C.UTF-8", "en"},
      {nullptr, nullptr, nullptr, "en"},
      {nullptr, "ru_RU.UTF-8", "en_GB.UTF-8", "ru"},  // messages before LANG
      {"en_US.UTF-8", "ru_RU.UTF-8", "ru_RU", "en"},  // LC_ALL before both
      {"", "", "RU_ru", "ru"},                        // empty values are skipped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} {} {}", c.lcAll ? c.lcAll : "-", c.lcMessages ? c.lcMessages : "-",
                             c.lang ? c.lang : "-"));
    EnvGuard env;
    env.set("LC_ALL", c.lcAll);
    env.set("LC_MESSAGES", c.lcMessages);
    env.set("LANG", c.lang);
    EXPECT_EQ(sysLang(), c.want);
  }
}

// A fake xdg-open first on PATH that records its arguments, NUL-separated, and exits with
// $FAKE_EXIT.
class OpenTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(tmp_ / "bin");
    const fs::path script = tmp_ / "bin" / "xdg-open";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\0' \"$@\" >> \"$FAKE_REC\"\n"
                             "exit \"${FAKE_EXIT:-0}\"\n";
    ::chmod(script.c_str(), 0755);
    const char* path = std::getenv("PATH");
    env_.set("PATH", (tmp_ / "bin").string() + ":" + (path ? path : "/usr/bin:/bin"));
    env_.set("FAKE_REC", rec_.string());
    env_.set("FAKE_EXIT", nullptr);
    setNoBrowser(false);
  }
  void TearDown() override { setNoBrowser(false); }

  // The argument lists of every xdg-open run so far; clears the record.
  std::vector<std::vector<std::string>> runs() {
    std::vector<std::vector<std::string>> out;
    std::ifstream in(rec_, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string all = ss.str();
    // Each run of the fake writes one argument here (the helpers pass exactly one).
    for (size_t i = 0; i < all.size();) {
      const size_t end = all.find('\0', i);
      out.push_back({all.substr(i, end - i)});
      i = end + 1;
    }
    fs::remove(rec_);
    return out;
  }

  fs::path touch(const std::string& name) {
    const fs::path p = tmp_ / name;
    std::ofstream(p) << "x";
    return p;
  }

  TestDir tmp_{"open"};
  fs::path rec_ = tmp_ / "rec";
  EnvGuard env_;
};

TEST_F(OpenTest, TargetReachesTheHandlerAsOneArgument) {
  const fs::path odd = touch("cert \"no 1\"; $(touch pwned) `id` 'x' & |.pdf");
  ASSERT_TRUE(openPath(odd.string()).has_value());
  EXPECT_EQ(runs(), (std::vector<std::vector<std::string>>{{odd.string()}}));
  EXPECT_FALSE(fs::exists(tmp_ / "pwned"));
  EXPECT_FALSE(fs::exists("pwned"));

  ASSERT_TRUE(openFolder(tmp_.path().string()).has_value());
  ASSERT_TRUE(shellOpen("https://example.org/a?b=1&c=$(x)").has_value());
  EXPECT_EQ(runs(), (std::vector<std::vector<std::string>>{{tmp_.path().string()},
                                                           {"https://example.org/a?b=1&c=$(x)"}}));
}

TEST_F(OpenTest, RefusedPathsRunNothing) {
  const fs::path bat = touch("fix.bat"), doc = touch("doc.pdf");
  struct Case {
    std::string path;
    bool folder;
    std::string code, detail;
  };
  const Case cases[] = {
      {bat.string(), false, "open_risky", ".bat"},
      {"doc.pdf", false, "open_fail", "not a local path"},
      {(tmp_ / "missing.pdf").string(), false, "open_fail", "not found"},
      {"\\\\ship\\share\\doc.pdf", false, "open_fail", "not a local path"},
      {doc.string(), true, "open_fail", "not a folder"},
      {"relative", true, "open_fail", "not a local path"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const Status st = c.folder ? openFolder(c.path) : openPath(c.path);
    ASSERT_FALSE(st.has_value());
    EXPECT_EQ(st.error().code, c.code);
    EXPECT_EQ(st.error().detail, c.detail);
  }
  EXPECT_TRUE(runs().empty());
}

TEST_F(OpenTest, NoBrowserOpensNothingAndFailuresAreReported) {
  setNoBrowser(true);
  EXPECT_TRUE(shellOpen("https://example.org/").has_value());
  EXPECT_TRUE(openFolder(tmp_.path().string()).has_value());
  EXPECT_TRUE(runs().empty());
  setNoBrowser(false);

  env_.set("FAKE_EXIT", "4");
  const Status failed = shellOpen("https://example.org/");
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().code, "open_fail");
  EXPECT_EQ(failed.error().detail, "xdg-open exit status 4");

  env_.set("PATH", (tmp_ / "empty").string());
  const Status missing = shellOpen("https://example.org/");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().code, "open_fail");
}

// Fake browsers in a folder that is the whole PATH.
TEST(FindBrowser, LookupOrder) {
  TestDir tmp{"browser"};
  EnvGuard env;
  fs::create_directories(tmp.path() / "bin");
  env.set("PATH", (tmp.path() / "bin").string());
  env.set("BRINMAR_BROWSER", nullptr);
  const auto fake = [&](const std::string& name, bool exec = true) {
    const fs::path p = tmp.path() / "bin" / name;
    std::ofstream(p) << "#!/bin/sh\n";
    ::chmod(p.c_str(), exec ? 0755 : 0644);
    return p.string();
  };
  EXPECT_EQ(findBrowser(), "");
  const std::string edge = fake("microsoft-edge");
  EXPECT_EQ(findBrowser(), edge);
  const std::string chrome = fake("google-chrome");
  EXPECT_EQ(findBrowser(), chrome);
  fake("chromium", false);  // not executable: skipped
  const std::string cb = fake("chromium-browser");
  EXPECT_EQ(findBrowser(), cb);
  const std::string mine = fake("my-browser");
  env.set("BRINMAR_BROWSER", "my-browser");
  EXPECT_EQ(findBrowser(), mine);
  env.set("BRINMAR_BROWSER", mine);
  EXPECT_EQ(findBrowser(), mine);
  env.set("BRINMAR_BROWSER", (tmp.path() / "missing").string());
  EXPECT_EQ(findBrowser(), cb);  // a setting that names nothing falls back to the list
}

TEST(MsgBox, WithoutADisplayTheTextIsLogged) {
  EnvGuard env;
  env.set("DISPLAY", nullptr);
  env.set("WAYLAND_DISPLAY", nullptr);
  std::vector<std::string> lines;
  setLogSink([&](std::string_view l) { lines.emplace_back(l); });
  msgBox("Another copy is running");
  setLogSink(nullptr);
  EXPECT_EQ(lines, std::vector<std::string>{"message: Another copy is running"});
}

}  // namespace
}  // namespace brinmar
