/*
 * Checks the offline AI responder through two doors: run() takes the full route by aiRun, while
 * direct aiMock calls test the responder alone with hand-made extras. The fixture fills one App
 * from the sample scan, then adds a vessel name and a port, and the expected texts lean on that
 * state. A successful run() also leaves its whole result in `last`, where tests read the extras
 * that the returned JSON lacks. Tests that touch the app's state directly hold its mutex, and let
 * it go before calling run().
 */
#include <gtest/gtest.h>

#include "ai/ai_test_util.h"
#include "ai/tasks.h"
#include "bridge/mail_state.h"
#include "bridge/sample_mail.h"
#include "bridge/scan.h"
#include "core/state.h"
#include "crew/crew.h"
#include "reports/report.h"

namespace brinmar {
namespace {

// The demo ship: sample mode without a key, its sample mailbox scanned.
class Demo : public AITest {
 protected:
  void SetUp() override {
    AITest::SetUp();
    cmd(true, "");
    app = newApp();
    ASSERT_TRUE(aiDemo());
    scanWait(*app, std::chrono::minutes(30), std::chrono::minutes(10), false);
    // Taken only once scanWait has returned, so the wait itself runs without this lock.
    std::lock_guard lock(app->mu);
    app->profile.vessel = "Northern Tern";
    reportsOf(*app).ports.push_back(PortCall{.id = "p1", .port = "Singapore", .status = "planned"});
  }
  void TearDown() override {
    // Joined while `app` still exists: gtest destroys the fixture's members only after TearDown.
    joinScanTasks();
    AITest::TearDown();
  }
  // Returns structured data parsed as JSON, or plain text wrapped as a JSON string, so callers
  // must know which kind their task gives. A failed run yields null and leaves `last` as it was.
  Json run(aiIn in) {
    auto r = aiRun(*app, std::move(in));
    EXPECT_TRUE(r) << r.error().text();
    if (!r) return {};
    EXPECT_TRUE(r->res.demo);
    EXPECT_EQ(r->res.model, aiCur().id);
    // One sum covers four counters: provided none is negative, it is zero only when each of them
    // is.
    EXPECT_EQ(r->res.in + r->res.out + r->res.ms + r->res.bytes, 0);
    EXPECT_EQ(r->res.usd, 0);
    last = *r;
    return r->res.data.empty() ? Json(r->res.text) : Json::parse(r->res.data);
  }
  std::unique_ptr<App> app;
  aiRunOut last;
};

TEST_F(Demo, EveryTaskAnswersOfflineWithListsNeverNull) {
  // "ask" answers through the flow the assembly sets: desk's tests run it.
  const aiIn cases[] = {
      {.task = "brief"},
      {.task = "handover"},
      {.task = "port_req"},
      {.task = "reply", .id = "m:inbox:ops-docs", .text = "ok"},
      {.task = "cover", .files = {{"a.pdf", 10}}},
      {.task = "en_text", .text = "hello"},
      {.task = "mailbox", .items = {Json("junk")}},
      {.task = "diag", .text = "log"},
      {.task = "cert_match", .text = "send ISSC"},
      {.task = "crew_parse", .text = "x"},
      {.task = "report_fill", .text = "x", .fields = {{"a", "A", ""}}},
      {.task = "explain", .id = "m:inbox:ops-docs"},
      {.task = "translate", .text = "hello"},
  };
  for (const aiIn& in : cases) {
    SCOPED_TRACE(in.task);
    const Json j = run(in);
    ASSERT_FALSE(j.is_null());
    // Plain text answers skip this loop; for objects only the top-level fields are checked.
    if (j.is_object())
      for (const auto& [k, v] : j.items()) EXPECT_FALSE(v.is_null()) << k;
  }
  {
    std::lock_guard lock(app->mu);
    aiJob job;
    // Task names match by exact case, so "Brief" is refused although "brief" works.
    EXPECT_EQ(aiBuild(*app, aiIn{.task = "Brief"}, job).error().text(), "bad_request: task");
  }
  EXPECT_EQ(aiMock(*app, {}, aiIn{.task = "summary"}).error().text(), "bad_request: task");
}

TEST_F(Demo, BriefAgreesWithTheSampleMailbox) {
  const Json j = run({.task = "brief"});
  // Fatal on a mismatch, because `j` is const and indexing a const array past its end is
  // undefined.
  ASSERT_EQ(j["items"].size(), 6u);
  EXPECT_EQ(j["fyi"].size(), 2u);
  const Time t = now();
  // The expected dates come from the same kind of template, expanded at run time, so the test is
  // not tied to one calendar day.
  EXPECT_EQ(j["items"][2]["due"], expandDates("1200 LT {D+1}", t));
  EXPECT_EQ(j["items"][4]["due"], expandDates("{D+2:dm}", t));
  // A reference into `last`: use it before the next run(), which overwrites that object.
  const Json& refs = last.extra.at("refs");
  for (const Json& item : j["items"]) {
    SCOPED_TRACE(item["title"].dump());
    ASSERT_TRUE(refs.contains(item["ref"].get<std::string>()));
  }
  EXPECT_EQ(refs.at(j["items"][4]["ref"].get<std::string>())["id"], "m:inbox:cn-recv");
  EXPECT_EQ(run({.task = "brief", .lang = "ru"})["headline"],
            "Сегодня: ETA для фрахтователей и предприходовые документы агенту до 12:00 завтра.");
  // The language code is case-sensitive too: "RU" falls back to English.
  EXPECT_EQ(run({.task = "brief", .lang = "RU"})["headline"],
            "Today: the ETA for charterers and the pre-arrival documents for the agent by 12:00 "
            "tomorrow.");
}

TEST_F(Demo, ReferenceOfADemoMail) {
  const Json cn = {{"id", "m:inbox:cn-recv"}};
  struct Case {
    std::string what;
    aiExtra extra;
    std::string want;
  };
  // A task label beats a mail label even though "M1" sorts before "T3". Among tasks the order is
  // by bytes, not by number: "T10" wins over "T2" because '1' is less than '2'. With no label for
  // the wanted mail the ref is an empty string.
  const Case cases[] = {
      {"no refs", {}, ""},
      {"a task before a mail", {{"refs", {{"M1", cn}, {"T3", cn}}}}, "T3"},
      {"byte order among tasks", {{"refs", {{"T2", cn}, {"T10", cn}}}}, "T10"},
      {"another mail", {{"refs", {{"T1", {{"id", "m:inbox:bunker"}}}}}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = aiMock(*app, c.extra, aiIn{.task = "brief"});
    ASSERT_TRUE(r);
    EXPECT_EQ(Json::parse(r->data)["items"][4]["ref"], c.want);  // the cn-recv item
  }
}

TEST_F(Demo, RepliesExplanationsQueriesAndTranslations) {
  Json j = run({.task = "reply", .id = "m:inbox:cn-recv", .text = "ok", .mode = "write"});
  EXPECT_TRUE(j["reply"].get<std::string>().starts_with("Dear Ms Wang,"));
  EXPECT_EQ(j["notes"].size(), 1u);
  // The responder itself knows the demo mail without its prefix too (the builder, which runs
  // first on the route, refuses an id the cache does not hold).
  auto bare =
      aiMock(*app, {}, aiIn{.task = "reply", .id = "cn-recv", .text = "ok", .mode = "write"});
  ASSERT_TRUE(bare);
  EXPECT_EQ(Json::parse(bare->data)["reply"], j["reply"]);
  // Polishing keeps the given words, expands "pls", fixes the capitals and adds greeting and
  // closing.
  j = run(
      {.task = "reply", .id = "m:inbox:chr-eta", .text = "pls note i will call", .mode = "polish"});
  EXPECT_EQ(j["reply"], "Dear Sirs,\n\nGood day.\n\nPlease note I will call\n\nBest regards,");
  EXPECT_EQ(j["notes"], Json::array());

  j = run({.task = "explain", .id = "m:inbox:cn-recv"});
  EXPECT_EQ(j["lang"], "zh-Hans");
  EXPECT_EQ(last.extra.at("chunks"), 1);
  EXPECT_TRUE(last.extra.contains("offline"));
  {
    std::lock_guard lock(app->mu);
    // This id equals the demo mail's id without its prefix. The cached mail must win, so the
    // summary below quotes its subject.
    mailOf(*app).cache.inbox.push_back(
        MailItem{.id = "cn-recv", .folder = "inbox", .subject = "Short id"});
  }
  j = run({.task = "explain", .id = "cn-recv"});
  EXPECT_EQ(j["summary"], "E-mail “Short id”.");

  // A question can yield no queries at all, which must be an empty array. "bunker" also brings in
  // "VLSFO", a word the question does not contain.
  const std::pair<std::string, Json> asks[] = {
      {"When is the ETA?", Json({"When"})},
      {"Is the ETA ok?", Json::array()},
      {"agent for the bunker?", Json({"bunker", "VLSFO"})},
  };
  for (const auto& [q, want] : asks) {
    auto r = aiMock(*app, {}, aiIn{.task = "ask", .text = q});
    ASSERT_TRUE(r);
    EXPECT_EQ(Json::parse(r->data)["queries"], want) << q;
  }

  std::string pasted;
  {
    std::lock_guard lock(app->mu);
    for (const MailItem& m : mailOf(*app).cache.inbox)
      if (m.id == "m:inbox:cn-recv") pasted = m.body;
  }
  // Also proves the mail was found, since an empty string would fail here.
  ASSERT_TRUE(pasted.starts_with("尊敬的船长"));
  // With both an id and a text given, the id decides: "x" is ignored and the mail is translated.
  const Json byId = run({.task = "translate", .id = "m:inbox:cn-recv", .text = "x", .to = "en"});
  EXPECT_NE(byId.get<std::string>().find("Port Hedland"), std::string::npos);
  // Pasting the mail's body finds the same translation as its id; "RU" is not taken as Russian and
  // gives the English one.
  EXPECT_EQ(run({.task = "translate", .text = pasted, .to = "RU"}), byId);
  EXPECT_NE(run({.task = "translate", .text = pasted, .to = "ru"})
                .get<std::string>()
                .find("Порт-Хедленд"),
            std::string::npos);
}

TEST_F(Demo, TheConnectionCheckIsExplainedAsItWent) {
  struct Case {
    std::string log, lang, head, names;
  };
  // A failure outranks a warning: the second log has both, and its verdict is "does not work".
  const Case cases[] = {
      {"[OK  ] Outlook: found\n[OK  ] Drafts: created\n", "en",
       "The Outlook connection works:", ""},
      {"[OK  ] Outlook: found\n[FAIL] Inbox: not read (timeout)\n[WARN] Guard: prompt\n", "en",
       "The Outlook connection does not work", "— Inbox: not read (timeout)"},
      {"[FAIL] Outlook: not installed\r\n", "ru", "Связь с Outlook не работает",
       "— Outlook: not installed"},
      {"[OK  ] Outlook: found\n[WARN] Guard: prompt shown\n", "en", "works, with warnings",
       "— Guard: prompt shown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    auto r = aiMock(*app, {}, aiIn{.task = "diag", .lang = c.lang, .text = c.log});
    ASSERT_TRUE(r);
    EXPECT_NE(r->text.find(c.head), std::string::npos) << r->text;
    if (!c.names.empty()) {
      // The newline must follow the name directly, so the carriage return in the third log has to
      // be stripped.
      EXPECT_NE(r->text.find(c.names + "\n"), std::string::npos) << r->text;
    }
  }
}

TEST_F(Demo, CertificatesCoverAndReportFill) {
  {
    std::lock_guard lock(app->mu);
    crewOf(*app).certs = {{.id = "c1", .name = "ISSC", .fileName = "i.pdf"}};
  }
  Json j = run({.task = "cert_match", .id = "gone", .text = "copy of ISSC and P&I"});
  EXPECT_EQ(j["requested"], Json::parse(R"([
      {"asked":"ISSC","kind":"issc","name":"ISSC","certId":"c1","status":"ok"},
      {"asked":"P&I","kind":"pandi","name":"P&I Certificate of Entry","certId":"","status":"missing"}])"));
  // The port is trimmed in both places but upper-cased only in the subject.
  j = run({.task = "cover", .port = " Singapore ", .files = {{"a.pdf", 1}, {"b.pdf", 2}}});
  EXPECT_EQ(j["subject"], "NORTHERN TERN / SINGAPORE / Documents");
  EXPECT_EQ(j["body"],
            "Dear Sirs,\n\nGood day.\n\nPlease find attached the following documents for our port "
            "call at Singapore:\n- a.pdf\n- b.pdf\n\nKindly acknowledge receipt.\n\nBest regards,");
  // Read as Beaufort, 15 is beyond the scale's top of 12, so it lands in the notes while the
  // direction is still kept.
  j = run({.task = "report_fill", .text = "Wind NW 15, sea 3", .fields = {{"a", "A", ""}}});
  EXPECT_EQ(
      j, Json::parse(R"({"fields":{"sea":"3","windDir":"NW"},"notes":["Not recognised: BF 15"]})"));
}

}  // namespace
}  // namespace brinmar
