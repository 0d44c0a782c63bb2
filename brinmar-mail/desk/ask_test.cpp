/*
 * Runs the question task in three settings: against a scripted provider, in sample mode, and
 * through the server's route. The scripted test fills the mailbox, reports and certificates by
 * hand, then checks which hits become sources, in what order, and the exact prompt text sent in
 * the second call. The sample and route tests check that the same flow works without a provider.
 * The fixtures set process-wide state, so each undoes it in TearDown.
 */
#include "desk/ask.h"

#include <gtest/gtest.h>

#include "ai/ai.h"
#include "ai/ai_test_util.h"
#include "ai/tasks.h"
#include "bridge/mail_state.h"
#include "bridge/scan.h"
#include "core/routes_test_util.h"
#include "core/settings.h"
#include "core/state.h"
#include "crew/crew.h"
#include "reports/report.h"

namespace brinmar {
namespace {

// The "ask" task through the AI runner, its flow set as the assembly sets it.
class Ask : public AITest {
 protected:
  void SetUp() override {
    AITest::SetUp();
    app = newApp();
    setAskFlow(aiAsk);
  }
  void TearDown() override {
    // Scan tasks are joined while app still exists, since it is destroyed only with the fixture.
    joinScanTasks();
    setAskFlow(nullptr);  // the server's tests see the flow only as the assembly sets it
    AITest::TearDown();
  }
  // A finished scan `age` ago.
  void scannedAgo(std::chrono::minutes age) {
    std::lock_guard lock(app->mu);
    mailOf(*app).cache.scanned = true;
    mailOf(*app).cache.scanning = false;
    mailOf(*app).cache.at = now().add(-age);
    mailOf(*app).cache.err.reset();
  }
  std::unique_ptr<App> app;
};

TEST_F(Ask, TakesTheEightBestMailAndReportHitsAsSources) {
  cmd(true, "");
  env.set("BRINMAR_ANTHROPIC_URL", stub.base("/v1/messages"));
  ASSERT_TRUE(aiPut(keyed("anthropic")));
  {
    std::lock_guard lock(app->mu);
    // Mentions of "bunker" per mail, m1 to m10: the first two mails should outrank the rest, which
    // tie among themselves.
    const int counts[] = {3, 3, 1, 1, 1, 1, 1, 1, 1, 1};
    for (int i = 0; i < 10; i++)
      mailOf(*app).cache.inbox.push_back(MailItem{.id = "m" + std::to_string(i + 1),
                                                  .folder = "inbox",
                                                  .subject = "Note " + std::to_string(i + 1),
                                                  .received = now().add(-std::chrono::hours(i + 1)),
                                                  .body = repeat("bunker ", counts[i])});
    // Names "bunker" once and "VLSFO" four times. The first query finds it first, so its place
    // follows from the single mention.
    mailOf(*app).cache.inbox.push_back(MailItem{.id = "m11",
                                                .folder = "inbox",
                                                .subject = "Fuel",
                                                .received = now().add(-std::chrono::minutes(30)),
                                                .body = "VLSFO VLSFO VLSFO VLSFO, bunker"});
    // Found by the second query only, with two mentions, so it belongs between m2 with three and
    // m11.
    mailOf(*app).cache.inbox.push_back(MailItem{.id = "m12",
                                                .folder = "inbox",
                                                .subject = "Grade",
                                                .received = now().add(-std::chrono::hours(30)),
                                                .body = "VLSFO VLSFO"});
    // Longer than the part of a report that goes into the prompt, so the cut can be checked.
    reportsOf(*app).reports = {Report{.id = "r1",
                                      .when = *parseRFC3339("2026-03-09T08:30:00Z"),
                                      .subject = "Bunker plan",
                                      .text = repeat("bunker ", 200) + repeat("x", 1000)}};
    // Matches "bunker" too, but must not show up, as certificates are never sources.
    crewOf(*app).certs = {Cert{.id = "c1", .name = "Bunker Convention ISSC"}};
  }
  scannedAgo(std::chrono::minutes(1));  // no scan replaces this mail
  // Replies are given in call order: first the search queries, then the answer.
  stub.script({toolReply(Json{{"queries", {"bunker", "VLSFO"}}}),
               toolReply(Json{{"answer", "See [S1]"}, {"sources", {"S1"}}})});
  auto r = aiRun(*app, aiIn{.task = "ask", .text = " When is bunkering? "});
  ASSERT_TRUE(r) << r.error().text();
  auto got = calls(stub);
  ASSERT_EQ(got.size(), 2u);
  // The query step uses the limit that came with the job; the answer step uses the one fixed in
  // aiAsk.
  EXPECT_EQ(got[0].second, 300);
  EXPECT_EQ(got[1].second, 1200);
  const Json& src = r->extra.at("sources");
  // One report and twelve mails match, thirteen in all, so the five lowest are cut.
  ASSERT_EQ(src.size(), 8u);
  std::vector<std::string> ids;
  for (const Json& x : src) ids.push_back(x["id"].get<std::string>());
  // By score, ties in the order found; m11, found by both queries, is one source with the
  // score of its first finding.
  EXPECT_EQ(ids, (std::vector<std::string>{"r1", "m1", "m2", "m12", "m11", "m3", "m4", "m5"}));
  EXPECT_EQ(src[0], Json::parse(R"({"ref":"S1","kind":"report","id":"r1","store":"","source":"",
      "title":"Bunker plan","who":"","when":"2026-03-09T08:30:00Z"})"));
  const std::string& t = got[1].first;
  // The report is cut at 1200 characters: 171 times the seven characters of "bunker " make 1197,
  // and "bun" fills the last three.
  EXPECT_TRUE(
      t.starts_with("<data>\n<email ref=\"S1\">\nreport: Bunker plan\nDate: 09 Mar 2026 "
                    "08:30\n" +
                    repeat("bunker ", 171) + "bun\n</email>\n<email ref=\"S2\">"));
  // The blanks around the question in the request are gone, since aiAsk trims it.
  EXPECT_NE(t.find("</data>\n\nQuestion from the Master:\n<text>\nWhen is bunkering?\n</text>\n\n"
                   "Answer in English using only"),
            std::string::npos);
  // Token counts are the sum of both calls.
  EXPECT_EQ(r->res.in, 20);
  EXPECT_EQ(r->res.out, 10);
  EXPECT_EQ(Json::parse(r->res.data)["answer"], "See [S1]");

  // Certificate hits only: the words of the queries and the question of 4 runes or more.
  stub.clear();
  // "ISSC" finds only the certificate, which is skipped, so the word search takes over. "any" is
  // too short, and "VLSFO" finds m11 and m12, this time with m11 ahead on its four mentions.
  stub.script({toolReply(Json{{"queries", {"ISSC"}}}), toolReply(Json{{"answer", "x"}})});
  r = aiRun(*app, aiIn{.task = "ask", .text = "any VLSFO"});
  ASSERT_TRUE(r) << r.error().text();
  ASSERT_EQ(r->extra.at("sources").size(), 2u);
  EXPECT_EQ(r->extra.at("sources")[0]["id"], "m11");
  EXPECT_EQ(r->extra.at("sources")[1]["id"], "m12");

  stub.clear();
  // Both words have three characters, so even the fallback searches nothing. The answer step is
  // still called, with an empty data block and an empty source list.
  stub.script({toolReply(Json{{"queries", {"zzz"}}}), toolReply(Json{{"answer", "not there"}})});
  r = aiRun(*app, aiIn{.task = "ask", .text = "qqq"});
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_TRUE(calls(stub).at(1).first.starts_with("<data>\n</data>\n\nQuestion"));
  EXPECT_EQ(r->extra.at("sources"), Json::array());
  // aiAsk has no test of its own for a blank question; the run must still end in an input error.
  EXPECT_EQ(aiRun(*app, aiIn{.task = "ask", .text = " "}).error().code, "ai_input");
}

// Sample mode: both steps answered offline from the scanned sample mailbox, nothing spent.
TEST_F(Ask, TheDemoAnswersFromTheSampleMailbox) {
  cmd(true, "");
  ASSERT_TRUE(aiDemo());
  scanWait(*app, std::chrono::minutes(30), std::chrono::minutes(10), false);
  struct Case {
    std::string question;
    bool found;
  };
  // In the second question "Is", "the", "ETA" and "ok?" are all under four characters, so the
  // fallback adds no search and the demo step's queries alone decide that nothing is found.
  const Case cases[] = {{"agent for the bunker?", true}, {"Is the ETA ok?", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.question);
    auto r = aiRun(*app, aiIn{.task = "ask", .text = c.question});
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_TRUE(r->res.demo);
    EXPECT_EQ(r->res.model, aiCur().id);
    EXPECT_EQ(r->res.in + r->res.out + r->res.ms + r->res.bytes, 0);
    EXPECT_EQ(r->res.usd, 0);
    const Json& src = r->extra.at("sources");
    const Json j = Json::parse(r->res.data);
    for (const auto& [k, v] : j.items()) EXPECT_FALSE(v.is_null()) << k;
    EXPECT_EQ(src.empty(), !c.found);
    // The answer may cite only what exists: S1 when there is a source, otherwise an empty list
    // rather than a missing field.
    EXPECT_EQ(j["sources"], c.found ? Json({"S1"}) : Json::array());
  }
}

// The question through /api/ai/run on the assembled server, in sample mode.
class AskRoute : public RouteTest {
 protected:
  void SetUp() override {
    RouteTest::SetUp();
    // Sample mode is a process-wide setting, so TearDown resets it to keep it from reaching other
    // tests.
    setProcessSettings({.sample = true});
    resetAIForTest();
    std::lock_guard lock(app->mu);
    mailOf(*app).cache.scanned = true;  // a fresh cache: no scan replaces this mail
    mailOf(*app).cache.at = now();
    mailOf(*app).cache.inbox.push_back(
        MailItem{.id = "b1", .folder = "inbox", .subject = "Bunker nomination", .received = now()});
  }
  void TearDown() override {
    resetAIForTest();
    resetProcessSettingsForTest();
    RouteTest::TearDown();
  }
};

// The fixture does not set the ask flow itself, so this also shows that the assembled server does.
// The source b1 comes from the mailbox filled in SetUp.
TEST_F(AskRoute, TheServerAnswersFromTheSearch) {
  Json j = json("POST", "/api/ai/run", R"({"task":"ask","text":"agent for the bunker?"})");
  ASSERT_EQ(j["extra"]["sources"].size(), 1u) << j.dump();
  EXPECT_EQ(j["extra"]["sources"][0]["id"], "b1");
  EXPECT_EQ(j["res"]["demo"], true);
}

}  // namespace
}  // namespace brinmar
