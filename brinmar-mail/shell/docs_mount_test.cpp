#include "shell/docs_mount.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include "core/store.h"
#include "platform/log.h"
#include "platform/test_dir.h"
#include "shell/options.h"
#include "shell/server.h"

namespace brinmar {
namespace {

using ::testing::Contains;

TEST(HubTitle, OwnWindowsOnly) {
  struct Case {
    std::string_view title;
    bool want;
  };
  const Case cases[] = {
      {"Brinmar", true},
      {"  Brinmar Mail \t", true},
      {"Today — Brinmar", true},
      {"Hours of rest - Brinmar", true},
      {"Settings — Brinmar Mail", true},
      {"Brinmar Docs", false},  // the documents module's own page
      {"Brinmar2", false},
      {"Brinmar Mailbox", false},
      {"Today — Brinmar Docs", false},
      {"Today—Brinmar", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isHubTitle(c.title), c.want) << c.title;
}

TEST(HubErr, CodesAndTexts) {
  setUILang("en");
  BErr daily = toHubErr(BErr{.code = "ai_daily", .detail = "429"});
  EXPECT_EQ(daily.code, "ai_daily");
  EXPECT_EQ(daily.detail,
            "Today's AI request limit for this ship is used up — it resets tomorrow.");
  BErr other = toHubErr(BErr{.code = "ai_key", .detail = "invalid x-api-key"});
  EXPECT_EQ(other.code, "ai_key");
  EXPECT_EQ(other.detail, "invalid x-api-key");  // no user text: the detail
  BErr plain{.detail = "socket closed"};
  EXPECT_EQ(toHubErr(plain).detail, "socket closed");  // not the application's error: unchanged
  EXPECT_TRUE(toHubErr(plain).code.empty());

  setUILang("de");  // ignored
  EXPECT_EQ(curUILang(), "en");
  setUILang("ru");
  EXPECT_EQ(curUILang(), "ru");
  EXPECT_EQ(toHubErr(BErr{.code = "ai_daily"}).detail,
            "Дневной лимит запросов к ИИ для этого судна исчерпан — завтра снова будет доступен.");
}

TEST(HubAIHooks, DemoModeIsNotReadyForTheModule) {
  CmdLine c;
  c.demo = true;
  applyCmdLine(c);
  docs::HubAI h = hubAI();
  auto ready = h.Ready();
  ASSERT_FALSE(ready);
  EXPECT_EQ(ready.error().code, "ai_nokey");
  EXPECT_TRUE(h.Images());  // the relay is the default provider
  resetProcessSettingsForTest();
  auto off = h.Complete(docs::HubReq{.Parts = {{.Text = "hello"}}});
  ASSERT_FALSE(off);
  EXPECT_EQ(off.error().code, "ai_nokey");
}

class MountTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    data = (dir.path() / "data").string();
    resetDataDirForTest(data);
    setLogSink([this](std::string_view line) {
      std::lock_guard lock(logMu);
      logs.emplace_back(line);
    });
    app = newApp();
  }
  void TearDown() override {
    docs::unmountForTests();
    aisShipMMSI = nullptr;
    setLogSink(nullptr);
    resetDataDirForTest("");
  }
  TestDir dir{"mount"};
  std::string data;
  std::unique_ptr<App> app;
  std::mutex logMu;
  std::vector<std::string> logs;
};

TEST_F(MountTest, ModuleUnderDataFolderAndItsSummary) {
  server s(*app, std::string(48, 'a'), 48650, false, "key");
  Mux mux;
  mountDocs(s, mux, false, false, "");
  ASSERT_NE(s.docs, nullptr);
  const Json info = docsInfo(s);
  EXPECT_EQ(info["on"], true);
  EXPECT_EQ(info["root"], data + "/Docs");
  EXPECT_EQ(info["pending"], 0);
  EXPECT_EQ(info["version"], "1.0.0");
  ASSERT_EQ(info["nav"].size(), 7u);
  EXPECT_EQ(info["nav"][0],
            (Json{{"id", "home"}, {"hash", "#/home"}, {"ru", "Документы"}, {"en", "Documents"}}));
  EXPECT_EQ(info["nav"][6]["id"], "diag");
  EXPECT_TRUE(std::filesystem::is_directory(data + "/Docs"));
  ASSERT_TRUE(aisShipMMSI);
  EXPECT_EQ(aisShipMMSI(), "");

  // A second mount fails: logged, and that server goes on without the module.
  server other(*app, std::string(48, 'b'), 48651, false, "key");
  Mux mux2;
  mountDocs(other, mux2, false, false, "");
  EXPECT_EQ(other.docs, nullptr);
  EXPECT_EQ(docsInfo(other), (Json{{"on", false}}));
  std::lock_guard lock(logMu);
  EXPECT_THAT(logs, Contains("docs: docs: already mounted in this process"));
}

}  // namespace
}  // namespace brinmar
