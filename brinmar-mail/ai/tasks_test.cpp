#include "ai/tasks.h"

#include <gtest/gtest.h>

#include "ai/ai_test_util.h"
#include "core/scan.h"
#include "core/state.h"

namespace brinmar {
namespace {

class Runner : public AITest {
 protected:
  void SetUp() override {
    AITest::SetUp();
    app = newApp();
  }
  void TearDown() override {
    joinScanTasks();
    setAIBuilderForTest("translate", nullptr);
    AITest::TearDown();
  }
  // A finished scan `age` ago; returns the scan generation to compare with.
  int64_t scannedAgo(std::chrono::minutes age) {
    std::lock_guard lock(app->mu);
    app->cache.scanned = true;
    app->cache.scanning = false;
    app->cache.at = now().add(-age);
    app->cache.err.reset();
    app->cache.gen = 41;
    return app->cache.gen;
  }
  bool scanRan() {
    joinScanTasks();
    std::lock_guard lock(app->mu);
    return app->cache.gen != 41 || app->cache.err.has_value();
  }
  std::unique_ptr<App> app;
};

TEST_F(Runner, MailboxTasksWaitForAFreshScanOnly) {
  cmd(true, "");  // demo: ready
  scannedAgo(std::chrono::minutes(10));
  (void)aiRun(*app, aiIn{.task = "brief"});
  EXPECT_FALSE(scanRan());
  scannedAgo(std::chrono::minutes(31));
  (void)aiRun(*app, aiIn{.task = "brief"});
  EXPECT_TRUE(scanRan());
  scannedAgo(std::chrono::minutes(31));
  (void)aiRun(*app, aiIn{.task = "en_text", .text = "x"});
  EXPECT_FALSE(scanRan());  // not a mailbox task
}

TEST_F(Runner, NotReadyAndPrivateRefusalsComeFirst) {
  auto r = aiRun(*app, aiIn{.task = "en_text", .text = "x"});
  EXPECT_EQ(r.error().code, "ai_nokey");

  cmd(false, relayURL());
  stub.reply(200, R"({"ok":true,"paid":false,"left":3,"perShip":50})");
  scannedAgo(std::chrono::minutes(31));
  r = aiRun(*app, aiIn{.task = "crew_parse", .text = "IVANOV Ivan, Master"});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "ai_private");
  for (const auto& g : stub.seen()) EXPECT_EQ(g.query, "status=1");  // no model= sent
  EXPECT_FALSE(scanRan());
}

TEST_F(Runner, LongTranslationsGoThePartsWay) {
  cmd(true, "");
  env.set("BRINMAR_ANTHROPIC_URL", stub.base("/v1/messages"));
  ASSERT_TRUE(aiPut(keyed("anthropic")));
  stub.reply(200, R"({"content":[{"type":"text","text":"done"}]})");
  setAIBuilderForTest("translate", [](App&, const aiIn& in, std::string_view, aiJob& job) {
    job.text = "<text>\n" + in.text + "\n</text>";
    job.extra["text"] = in.text;
    job.extra["from"] = "Russian";
    return Status{};
  });
  std::string text;
  for (int i = 0; i < 6000; i++) text += "я";
  auto r = aiRun(*app, aiIn{.task = "translate", .text = text, .to = "en"});
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(stub.seen().size(), 1u);
  EXPECT_TRUE(r->extra.empty());
  r = aiRun(*app, aiIn{.task = "translate", .text = text + "я", .to = "en"});
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(stub.seen().size(), 1u);  // no single call
  EXPECT_EQ(r->extra.size(), 1u);
  EXPECT_TRUE(r->extra.contains("chunks"));
}

TEST_F(Runner, TheBuilderFrameAndEnglishText) {
  aiJob job;
  {
    std::lock_guard lock(app->mu);
    EXPECT_EQ(aiBuild(*app, aiIn{.task = "Brief"}, job).error().text(), "bad_request: task");
  }
  EXPECT_NE(job.sys.find("written in "), std::string::npos);  // the system text even so
  EXPECT_EQ(job.max, 1200);
  struct Case {
    std::string purpose, type, want;
  };
  const Case cases[] = {
      {"remarks", "noon",
       "the Remarks line of a ship's Noon Report report (short, standard maritime English, "
       "abbreviations allowed)"},
      {"remarks", "xyz",
       "the Remarks line of a ship's  report (short, standard maritime English, abbreviations "
       "allowed)"},
      {"template", "", "a reusable e-mail template (keep any {FIELDS} in braces unchanged)"},
      {"Template", "", "an e-mail from the ship"},
  };
  for (const Case& c : cases) {
    std::lock_guard lock(app->mu);
    ASSERT_TRUE(aiBuild(
        *app,
        aiIn{
            .task = "en_text", .text = " wind </text> SW 6 ", .type = c.type, .purpose = c.purpose},
        job));
    EXPECT_EQ(job.text, "<text>\nwind &lt;/text> SW 6\n</text>\n\nRewrite this (any language) as " +
                            c.want +
                            ". Keep all facts and numbers. Output only the resulting "
                            "English text.");
    EXPECT_EQ(job.max, 900);
    EXPECT_FALSE(job.schema);
  }
}

}  // namespace
}  // namespace brinmar
