/*
 * Checks the link between the mail application and its documents module: window titles, error
 * texts, the AI callbacks and the mount itself. The AI tests run the real AI layer against a local
 * stub, so they can assert both the callback's answer and the requests that were, or were not,
 * sent. The mount tests use a fresh data folder and a log capture. Data folder, command line
 * settings, AI state and the mounted module are all process-wide, so each fixture resets what it
 * touched in TearDown.
 */
#include "shell/docs_mount.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "ai/ai.h"
#include "core/settings.h"
#include "core/store.h"
#include "nav/navsvc.h"
#include "platform/log.h"
#include "platform/secret.h"
#include "platform/test_ai.h"
#include "platform/test_dir.h"
#include "platform/test_env.h"
#include "platform/test_log.h"
#include "shell/options.h"
#include "shell/server.h"

namespace brinmar {
namespace {

using ::testing::Contains;

// The near misses matter most here: a longer word after the name, the module's own page title and
// a dash without blanks must all be refused.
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

// Covers the three outcomes of toHubErr: a code with a user text takes that text, a code without
// one keeps its detail, and an error with no code passes unchanged. The last part shows that the
// text follows the current language and that an unsupported language leaves it as it was.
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

// The real AI layer over a fresh data folder, its provider the stand-in: an own Anthropic key
// in sample mode (BRINMAR_ANTHROPIC_URL), or the relay at the stand-in's address.
class HubAIHooks : public ::testing::Test {
 protected:
  // The data folder is set before the AI state is reset, so that state starts over on the empty
  // folder. The stub's reply is the default answer for a test that sets no other.
  void SetUp() override {
    ASSERT_TRUE(stub.ok());
    resetDataDirForTest((dir.path() / "data").string());
    resetAIForTest();
    env.set("BRINMAR_ANTHROPIC_URL", stub.base("/v1/messages"));
    stub.reply(200, R"({"content":[{"type":"text","text":"done"}],)"
                    R"("usage":{"input_tokens":3,"output_tokens":4}})");
  }
  void TearDown() override {
    resetAIForTest();
    resetProcessSettingsForTest();
    resetDataDirForTest("");
  }
  // Puts the process in sample mode by way of the command line settings; TearDown undoes it, and a
  // test may do so earlier.
  void sample() {
    CmdLine c;
    c.mock = true;
    applyCmdLine(c);
  }
  // Stores a full AI configuration, replacing the one before. With `key` false keyEnc stays empty,
  // which is how the relay is set up; `images` is the user's permission to send pictures.
  void conf(std::string provider, bool key, bool images = false) {
    AIConf c;
    c.enabled = true;
    c.provider = std::move(provider);
    if (key) c.keyEnc = protectSecret("sk-hub-test-key");
    c.server = stub.base("/brinmar-ai.php");
    c.images = images;
    ASSERT_TRUE(aiPut(c));
  }
  TestDir dir{"hubai"};
  EnvGuard env;
  MessagesStub stub;
};

TEST_F(HubAIHooks, DemoModeIsNotReadyForTheModule) {
  sample();
  docs::HubAI h = hubAI();
  auto ready = h.Ready();
  ASSERT_FALSE(ready);
  EXPECT_EQ(ready.error().code, "ai_nokey");
  EXPECT_TRUE(h.Images());  // demo mode
  // Leaves sample mode halfway through. Complete then meets a configuration with no key and must
  // fail by itself, without relying on the caller having asked Ready first.
  resetProcessSettingsForTest();
  auto off = h.Complete(docs::HubReq{.Parts = {{.Text = "hello"}}});
  ASSERT_FALSE(off);
  EXPECT_EQ(off.error().code, "ai_nokey");
  EXPECT_TRUE(stub.seen().empty());
}

// Four parts go in and two content blocks come out: the one image, then "first" and "second"
// joined by a single blank line.
TEST_F(HubAIHooks, CompleteWalksThePartsInOrder) {
  sample();
  conf("anthropic", true);
  docs::HubAI h = hubAI();
  auto r =
      h.Complete(docs::HubReq{.Parts = {{.Text = "first"},
                                        {},  // empty: skipped, no empty paragraph
                                        {.Text = "dropped", .Mime = "image/png", .Data = "PNG"},
                                        {.Text = "second"}}});
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->Text, "done");
  EXPECT_EQ(r->In, 3);
  EXPECT_EQ(r->Model, "claude-sonnet-5-5");
  ASSERT_EQ(stub.seen().size(), 1u);
  auto body = jsonParse(stub.seen()[0].body);
  ASSERT_TRUE(body);
  const Json& content = (*body)["messages"][0]["content"];
  ASSERT_EQ(content.size(), 2u);
  EXPECT_EQ(content[0]["source"]["data"], "UE5H");   // the image first
  EXPECT_EQ(content[1]["text"], "first\n\nsecond");  // an image's text is not used
}

TEST_F(HubAIHooks, TheFreeRelayTakesNoImagesAndNeverWaitsForItsStatus) {
  conf("brinmar", false);
  setUILang("en");
  docs::HubAI h = hubAI();
  // No status cached: unpaid, and the status is fetched in the background.
  auto blocked = h.Complete(docs::HubReq{.Parts = {{.Text = "text first"}, {.Data = "JPG"}}});
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().code, "ai_private");
  EXPECT_EQ(blocked.error().detail, "Scans and passport data are not sent to the free AI.");
  auto priv = h.Images();
  ASSERT_FALSE(priv);
  EXPECT_EQ(priv.error().code, "ai_private");
  // Without this wait the background fetch could still add to the stub's list while the loop below
  // reads it.
  resetRelayForTest();  // waits for the background fetch
  // Only status queries may have reached the stub, which proves that neither the text nor the
  // image left.
  for (const auto& g : stub.seen()) EXPECT_EQ(g.query, "status=1") << g.path;

  // A paid ship's status, once cached, lets images through.
  stub.reply(200, R"({"ok":true,"paid":true,"left":5,"perShip":50})");
  EXPECT_TRUE(aiServerStatus(true).paid);
  EXPECT_TRUE(h.Images());
}

TEST_F(HubAIHooks, ImagesForAnOwnKeyOnlyWhenAllowed) {
  conf("anthropic", true);
  docs::HubAI h = hubAI();
  auto off = h.Images();
  ASSERT_FALSE(off);
  EXPECT_EQ(off.error().code, "ai_images_off");
  // Only the images flag differs from the first configuration, so it alone turns the refusal into
  // consent.
  conf("anthropic", true, true);
  EXPECT_TRUE(h.Images());
}

// Mounts the real module over an empty data folder and records the log, since a failed mount shows
// only there and in an empty s.docs.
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
    // The module can be mounted once per process, so without this the next test's mount would
    // fail.
    docs::unmountForTests();
    // mountDocs set this global, and it would otherwise stay set for later tests.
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
  // The callback is set, but the ship card of a fresh folder holds no vessel.mmsi value, so it
  // answers with an empty string.
  EXPECT_EQ(aisShipMMSI(), "");

  // A second mount fails: logged, and that server goes on without the module.
  server other(*app, std::string(48, 'b'), 48651, false, "key");
  Mux mux2;
  // The second server has a mux of its own, so the refusal cannot come from a clash of routes. In
  // the logged line the first "docs:" is written by mountDocs and the second belongs to the
  // module's error.
  mountDocs(other, mux2, false, false, "");
  EXPECT_EQ(other.docs, nullptr);
  EXPECT_EQ(docsInfo(other), (Json{{"on", false}}));
  EXPECT_THAT(capture->take(), Contains("docs: docs: already mounted in this process"));
}

}  // namespace
}  // namespace brinmar
