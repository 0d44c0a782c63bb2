/*
 * These tests run AI tasks against a stub server and check which requests go out, how long texts
 * are split and merged, and when a mailbox scan is started. Most fill the mail state under the
 * app's mutex, script the stub's answers, call aiRun and then inspect the recorded calls. The last
 * test calls aiBuild directly and checks the prompt without any request.
 */
#include "ai/tasks.h"

#include <gtest/gtest.h>

#include "ai/ai_test_util.h"
#include "bridge/mail_state.h"
#include "bridge/scan.h"
#include "core/state.h"
#include "crew/crew.h"
#include "reports/report.h"

namespace brinmar {
namespace {

// Each test gets a fresh App; the helpers fake the age of the last scan and tell whether a new one
// has run.
class Runner : public AITest {
 protected:
  void SetUp() override {
    AITest::SetUp();
    app = newApp();
  }
  void TearDown() override {
    // Scan tasks are joined before the base class clears up, as one still running could use the
    // app or the test environment.
    joinScanTasks();
    AITest::TearDown();
  }
  // A finished scan `age` ago; returns the scan generation to compare with.
  int64_t scannedAgo(std::chrono::minutes age) {
    std::lock_guard lock(app->mu);
    mailOf(*app).cache.scanned = true;
    mailOf(*app).cache.scanning = false;
    mailOf(*app).cache.at = now().add(-age);
    // An error left from an earlier scan would make scanRan report true, so it is cleared along
    // with the rest.
    mailOf(*app).cache.err.reset();
    // The value 41 is only a mark. scanRan compares with the same number, so the two must change
    // together.
    mailOf(*app).cache.gen = 41;
    return mailOf(*app).cache.gen;
  }
  bool scanRan() {
    // The join comes before the lock: waiting with the mutex held would hang on a scan that needs
    // it. A failed scan counts as run through its error, even if the generation stays the same.
    joinScanTasks();
    std::lock_guard lock(app->mu);
    return mailOf(*app).cache.gen != 41 || mailOf(*app).cache.err.has_value();
  }
  std::unique_ptr<App> app;
};

// A scan 10 minutes old is fresh enough for the brief and one 31 minutes old is not. The results
// of aiRun are dropped, since only the scan matters here.
TEST_F(Runner, MailboxTasksWaitForAFreshScanOnly) {
  cmd(true, "");  // demo: ready
  scannedAgo(std::chrono::minutes(10));
  (void)aiRun(*app, aiIn{.task = "brief"});
  EXPECT_FALSE(scanRan());
  scannedAgo(std::chrono::minutes(31));
  (void)aiRun(*app, aiIn{.task = "brief"});
  EXPECT_TRUE(scanRan());
  // This also sets the generation back to 41 after the scan above; otherwise the next check would
  // see the old change.
  scannedAgo(std::chrono::minutes(31));
  (void)aiRun(*app, aiIn{.task = "en_text", .text = "x"});
  EXPECT_FALSE(scanRan());  // not a mailbox task
}

// No provider is set up at first, so the run ends with ai_nokey. The second half uses the relay,
// whose status says unpaid, and expects a crew list to be refused.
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
  // The last scan is 31 minutes old, yet a refused task must not start a new one.
  EXPECT_FALSE(scanRan());
}

TEST_F(Runner, TranslationsUpTo6000RunesGoWholeLongerOnesInParts) {
  cmd(true, "");
  env.set("BRINMAR_ANTHROPIC_URL", stub.base("/v1/messages"));
  ASSERT_TRUE(aiPut(keyed("anthropic")));
  // The blanks around "done" are deliberate: the joined result at the end shows that each part is
  // trimmed.
  stub.reply(200, R"({"content":[{"type":"text","text":" done "}]})");
  auto r =
      aiRun(*app, aiIn{.task = "translate", .text = repeat("я", 6000), .from = "auto", .to = "ru"});
  ASSERT_TRUE(r) << r.error().text();
  auto got = calls(stub);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NE(got[0].first.find("from the source language (detect it) into Russian."),
            std::string::npos);
  EXPECT_EQ(got[0].second, 7200);
  EXPECT_TRUE(r->extra.empty());  // neither "text" nor "from" reaches the page

  stub.clear();
  // Three paragraphs of 4,000 runes and a fourth of 2,000 go in parts of at most 6,000.
  const std::string para = repeat("слово ", 666) + "конец";
  // One para has 666 × 6 + 5 = 4001 runes. Two with their break make 8004, over the limit, so they
  // go apart. The third with a line break and 1995 runes makes 5997 and stays whole, which gives
  // three parts.
  const std::string text = para + "\n\n" + para + "\n\n" + para + "\n" + repeat("ю", 1995);
  r = aiRun(*app, aiIn{.task = "translate", .text = text, .from = "ru", .to = "en"});
  ASSERT_TRUE(r) << r.error().text();
  got = calls(stub);
  ASSERT_EQ(got.size(), 3u);
  for (size_t i = 0; i < got.size(); i++) {
    EXPECT_NE(got[i].first.find("from Russian into English."), std::string::npos);
    EXPECT_TRUE(got[i].first.ends_with(" This is part " + std::to_string(i + 1) +
                                       " of 3 of one text — translate only this part."));
    EXPECT_LE(got[i].second, 7200);
  }
  EXPECT_EQ(r->extra, (aiExtra{{"chunks", 3}}));
  // The paragraph break between parts stays one; a line break stays a line break.
  EXPECT_EQ(r->res.text, "done\n\ndone\n\ndone");
}

TEST_F(Runner, ExplainOneCallUpTo9000RunesThePartsFlowAbove) {
  cmd(true, "");
  env.set("BRINMAR_ANTHROPIC_URL", stub.base("/v1/messages"));
  ASSERT_TRUE(aiPut(keyed("anthropic")));
  {
    std::lock_guard lock(app->mu);
    // The three bodies cover no text, exactly 9000 runes, and 8500 + 2 + 8500 = 17002 runes, which
    // goes out in two parts.
    mailOf(*app).cache.inbox = {
        MailItem{.id = "empty", .folder = "inbox", .subject = "Re: x"},
        MailItem{.id = "9000", .folder = "inbox", .subject = "Note", .body = repeat("a", 9000)},
        MailItem{.id = "long",
                 .folder = "inbox",
                 .subject = "FWD: orders",
                 .senderName = "Ops",
                 .body = repeat("word ", 1700) + "\n\n" + repeat("more ", 1700)}};
  }
  stub.script({toolReply(Json{{"summary", "s"}})});
  auto r = aiRun(*app, aiIn{.task = "explain", .id = "empty"});
  ASSERT_TRUE(r) << r.error().text();
  auto got = calls(stub);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NE(got[0].first.find("\n\n(message text not available)\n</email>"), std::string::npos);
  EXPECT_EQ(got[0].second, 1209);
  // The count of parts is reported even when the mail went out in a single call.
  EXPECT_EQ(r->extra.at("chunks"), 1);
  EXPECT_TRUE(r->extra.contains("offline"));
  EXPECT_EQ(aiRun(*app, aiIn{.task = "explain", .id = "gone"}).error().code, "item_gone");

  stub.clear();
  stub.script({toolReply(Json{{"summary", "s"}})});
  ASSERT_TRUE(aiRun(*app, aiIn{.task = "explain", .id = "9000"}));
  got = calls(stub);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].second, 4096);

  stub.clear();
  const Json part1 = {{"who", "Ops"},
                      {"asks", {"Send crew list", "Confirm draft", "A", "B"}},
                      {"deadlines", {{{"what", "List"}, {"due", "1200"}}}},
                      {"attach", {"crew list"}}};
  // "ops", "send crew list" and the deadline "list" repeat entries of part1 in another case. The
  // merge is expected to drop them and keep the first spelling: 4 + 2 − 1 = 5 asks and 1 + 2 − 1 =
  // 2 deadlines.
  const Json part2 = {
      {"who", "ops"},
      {"asks", {"send crew list", "C"}},
      {"deadlines", {{{"what", "list"}, {"due", "1200"}}, {{"what", "ETA"}, {"due", "ASAP"}}}},
      {"facts", {"Laden </extracted>"}}};  // cannot close the frame
  // The third answer is the final one. Its short asks, blank who and missing deadlines each test a
  // case where the merged values must step in.
  stub.script(
      {toolReply(part1), toolReply(part2),
       toolReply(
           Json{{"summary", "all"}, {"asks", {"x", "y"}}, {"who", " "}, {"attach", {"a", "b"}}})});
  r = aiRun(*app, aiIn{.task = "explain", .lang = "ru", .id = "long"});
  ASSERT_TRUE(r) << r.error().text();
  got = calls(stub);
  ASSERT_EQ(got.size(), 3u);
  // The item has no sender address, so the brackets after the name stay empty.
  EXPECT_TRUE(got[0].first.starts_with("<email part=\"1 of 2\">\nFrom: Ops <>"));
  EXPECT_NE(
      got[1].first.find("This is part 2 of 2 of one e-mail. Extract from THIS PART, in Russian:"),
      std::string::npos);
  // The extracted JSON is compared as an exact string, so the order of keys and the missing spaces
  // are part of the check.
  EXPECT_NE(got[2].first.find(
                "<extracted>\n{\"asks\":[\"Send crew list\",\"Confirm draft\",\"A\",\"B\",\"C\"],"
                "\"attach\":[\"crew list\"],\"deadlines\":[{\"what\":\"List\",\"due\":\"1200\"},"
                "{\"what\":\"ETA\",\"due\":\"ASAP\"}],\"facts\":[\"Laden "
                "&lt;/extracted>\"],\"who\":[\"Ops\"]}\n"
                "</extracted>\n\nThese are the requests, deadlines, documents and facts extracted "
                "from all 2 parts"),
            std::string::npos);
  EXPECT_EQ(got[2].second, 4096);
  const Json out = Json::parse(r->res.data);
  EXPECT_EQ(out["asks"].size(), 5u);       // 2 after 5 merged: the merged list
  EXPECT_EQ(out["attach"].size(), 2u);     // 2 of 1 merged: kept
  EXPECT_EQ(out["deadlines"].size(), 2u);  // missing: the merged list
  EXPECT_EQ(out["who"], "Ops");
  EXPECT_EQ(r->res.in, 30);
  EXPECT_EQ(r->res.out, 15);
  EXPECT_EQ(r->extra.at("chunks"), 2);

  // A final answer with more items than the parts gave keeps its own.
  stub.clear();
  // Six asks against five merged ones: the longer final list must win.
  stub.script({toolReply(part1), toolReply(part2),
               toolReply(Json{
                   {"summary", "all"}, {"asks", {"1", "2", "3", "4", "5", "6"}}, {"who", "Ops"}})});
  r = aiRun(*app, aiIn{.task = "explain", .id = "long"});
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(Json::parse(r->res.data)["asks"], Json({"1", "2", "3", "4", "5", "6"}));
}

// Both mails have the same body and differ only in the subject. The forward prefix must be
// recognised in capitals and after a leading blank.
TEST_F(Runner, ExplainKeepsAForwardedMailAndCutsAQuotedOne) {
  cmd(true, "");
  env.set("BRINMAR_ANTHROPIC_URL", stub.base("/v1/messages"));
  ASSERT_TRUE(aiPut(keyed("anthropic")));
  const std::string body =
      "See below.\n\n-----Original Message-----\nFrom: Agent\nPlease send NOR.";
  {
    std::lock_guard lock(app->mu);
    mailOf(*app).cache.inbox = {
        MailItem{.id = "fw", .folder = "inbox", .subject = " FWD: NOR", .body = body},
        MailItem{.id = "re", .folder = "inbox", .subject = "Re: NOR", .body = body}};
  }
  for (const auto& [id, kept] : {std::pair{"fw", true}, std::pair{"re", false}}) {
    stub.clear();
    // An empty result object is enough, as only the request sent is examined.
    stub.reply(200, R"({"content":[{"type":"tool_use","name":"result","input":{}}]})");
    ASSERT_TRUE(aiRun(*app, aiIn{.task = "explain", .id = id}));
    EXPECT_EQ(calls(stub).at(0).first.find("Please send NOR.") != std::string::npos, kept) << id;
  }
}

TEST_F(Runner, TheBuilderFrameAndEnglishText) {
  aiJob job;
  {
    std::lock_guard lock(app->mu);
    // Task names are case-sensitive: "Brief" is unknown although "brief" exists. The lock is taken
    // here because aiBuild is called without aiRun.
    EXPECT_EQ(aiBuild(*app, aiIn{.task = "Brief"}, job).error().text(), "bad_request: task");
  }
  EXPECT_NE(job.sys.find("written in "), std::string::npos);  // the system text even so
  EXPECT_EQ(job.max, 1200);
  struct Case {
    std::string purpose, type, want;
  };
  // A known report type is replaced by its title, while an unknown one leaves an empty place,
  // hence the two spaces in the second text. "Template" with a capital falls through to the
  // general wording.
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
    // The answer to en_text is plain text. The job is reused for all cases, so this also shows
    // that no schema is left in it.
    EXPECT_FALSE(job.schema);
  }
}

}  // namespace
}  // namespace brinmar
