#include "shell/docs_mount.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "ai/ai.h"
#include "core/store.h"
#include "platform/log.h"
#include "platform/test_dir.h"
#include "platform/test_log.h"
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

// The AI layer as the hooks see it: records what Complete sends.
struct FakeAI {
  bool demo = false, privateBlocked = false, images = false;
  std::string provider = "anthropic";
  std::vector<std::string> users;
  std::vector<size_t> imageCounts;
  FakeAI() {
    setAIForTest(AIFake{
        .call =
            [this](std::string_view, std::string_view user, const std::vector<aiImage>& im) {
              users.emplace_back(user);
              imageCounts.push_back(im.size());
              return Result<aiResp>(aiResp{.text = "done", .in = 3, .out = 4, .model = "m"});
            },
        .demo = [this] { return demo; },
        .privateBlocked = [this] { return privateBlocked; },
        .ready = [] { return Status{}; },
        .conf = [this] { return AIConf{.provider = provider, .images = images}; },
    });
  }
  ~FakeAI() { setAIForTest({}); }
};

TEST(HubAIHooks, CompleteWalksThePartsInOrder) {
  FakeAI ai;
  docs::HubAI h = hubAI();
  auto r =
      h.Complete(docs::HubReq{.Parts = {{.Text = "first"},
                                        {},  // empty: skipped, no empty paragraph
                                        {.Text = "dropped", .Mime = "image/png", .Data = "PNG"},
                                        {.Text = "second"}}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Text, "done");
  EXPECT_EQ(r->In, 3);
  EXPECT_EQ(r->Model, "m");
  ASSERT_EQ(ai.users.size(), 1u);
  EXPECT_EQ(ai.users[0], "first\n\nsecond");  // an image's text is not used
  EXPECT_EQ(ai.imageCounts[0], 1u);

  // On the relay's free tier an image stops the request before anything is sent.
  ai.privateBlocked = true;
  setUILang("en");
  auto blocked = h.Complete(docs::HubReq{.Parts = {{.Text = "text first"}, {.Data = "JPG"}}});
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().code, "ai_private");
  EXPECT_EQ(blocked.error().detail, "Scans and passport data are not sent to the free AI.");
  EXPECT_EQ(ai.users.size(), 1u);

  // Demo mode: the module is told "ai_nokey", yet a request still goes to the demo layer.
  ai.privateBlocked = false;
  ai.demo = true;
  auto ready = h.Ready();
  ASSERT_FALSE(ready);
  EXPECT_EQ(ready.error().code, "ai_nokey");
  EXPECT_TRUE(h.Complete(docs::HubReq{.Parts = {{.Text = "x"}}}));
}

TEST(HubAIHooks, Images) {
  FakeAI ai;
  docs::HubAI h = hubAI();
  auto off = h.Images();
  ASSERT_FALSE(off);
  EXPECT_EQ(off.error().code, "ai_images_off");
  ai.images = true;
  EXPECT_TRUE(h.Images());
  ai.images = false;
  ai.demo = true;
  EXPECT_TRUE(h.Images());
  ai.demo = false;
  ai.provider = "brinmar";
  EXPECT_TRUE(h.Images());
  ai.privateBlocked = true;
  auto priv = h.Images();
  ASSERT_FALSE(priv);
  EXPECT_EQ(priv.error().code, "ai_private");
}

class MountTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    data = (dir.path() / "data").string();
    resetDataDirForTest(data);
    capture.emplace();
    app = newApp();
  }
  void TearDown() override {
    docs::unmountForTests();
    aisShipMMSI = nullptr;
    capture.reset();
    resetDataDirForTest("");
  }
  TestDir dir{"mount"};
  std::string data;
  std::unique_ptr<App> app;
  std::optional<LogCapture> capture;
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
  EXPECT_THAT(capture->take(), Contains("docs: docs: already mounted in this process"));
}

}  // namespace
}  // namespace brinmar
