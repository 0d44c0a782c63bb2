/*
 * Drives the JSON routes over HTTP through the RouteTest fixture and compares the replies with the
 * state behind them, which the tests also fill and read directly. Where they lock app->mu they do
 * so in a small scope that ends before the next request goes out. The clock starts at
 * 2026-03-10T12:00:00Z, and the expected dates, snooze ends and day counts are worked from that
 * moment. Tests that change the language or the command line settings put them back at the end,
 * because those belong to the process and not to one app.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "bridge/mail_state.h"
#include "core/demo.h"
#include "core/routes_test_util.h"
#include "core/settings.h"
#include "mailwork/mailwork_state.h"
#include "platform/test_gzip.h"
#include "platform/text.h"
#include "reports/report.h"
#include "shell/docs_mount.h"
#include "shell/options.h"
#include "sources/sources.h"

namespace brinmar {
namespace {

class StateRoute : public RouteTest {
 protected:
  // The lock lasts until the return, so a caller may ask a route right after it. ASSERT_TRUE
  // leaves only this helper when seeding fails; the test that called it runs on.
  void seed() {
    std::lock_guard lock(app->mu);
    ASSERT_TRUE(seedDemo(*app));
    app->profile.outlookMode = "file";  // no mail program on the test machine
  }
};

TEST_F(StateRoute, TodayOfTheDemoShip) {
  seed();
  const Json j = json("GET", "/api/today");
  EXPECT_EQ(j["reminders"].size(), 12u);  // the crew documents and the safety registers among them
  EXPECT_EQ(j["certs"], (Json{{"expired", 1}, {"d30", 1}, {"d90", 2}}));
  EXPECT_EQ(j["portCall"]["id"], "pc-sin");
  ASSERT_EQ(j["plan"].size(), 4u);
  EXPECT_EQ(j["plan"][0]["status"], "due");
  ASSERT_EQ(j["reports"].size(), 5u);
  // Reports come to Today without their content: fields is there but null, text is empty, and html
  // is left out altogether.
  EXPECT_TRUE(j["reports"][0]["fields"].is_null());
  EXPECT_EQ(j["reports"][0]["text"], "");
  EXPECT_FALSE(j["reports"][0].contains("html"));
  // An empty list must come as [] and not as null; the two compare as different values.
  EXPECT_EQ(j["srcDue"], Json::array());
  EXPECT_EQ(j["tasks"], Json::array());
  EXPECT_EQ(j["savings"]["count"], 8);
  EXPECT_EQ(j["crewWarn"], 2);  // the demo's passport and CoC due before the call ends
  EXPECT_TRUE(j["setupDone"].get<bool>());
  EXPECT_EQ(j["now"], "2026-03-10T12:00:00Z");
  EXPECT_GE(j["profileGen"].get<int>(), 1);
  EXPECT_EQ(j["scan"]["scanned"], false);
  EXPECT_EQ(j["status"]["mode"], "file");
}

// The lists and hits of every screen show at most 200 characters of a mail's
// subject, its sender and its file names, cut between characters.
TEST_F(StateRoute, ListsCutAMailsOutsideTexts) {
  // Each added word is 6 two-byte letters and a blank, so characters and bytes differ. The first
  // 200 characters are the 13 of the opening, 26 whole words (182) and 5 letters more, together
  // 361 bytes; a cut counted in bytes would end much earlier.
  std::string subject = "Berth window ";
  while (subject.size() < (1 << 20)) subject += "причал ";
  // Both are longer than the limit as well; the file name has 304 characters, so its cut form
  // loses the ending.
  const std::string sender(5000, 's'), file = std::string(300, 'f') + ".pdf";
  {
    std::lock_guard lock(app->mu);
    app->profile.outlookMode = "file";
    // One mail feeds all the replies below: it is listed as a task, in the inbox and among the
    // files, and it is found by the search.
    mailOf(*app).files.push_back({.id = "f1",
                                  .folder = "file",
                                  .subject = subject,
                                  .senderName = sender,
                                  .senderAddr = "agent@port.example",
                                  .received = Time::fromCivil(2026, 3, 10, 9, 0),
                                  .body = "Please confirm the berth window ASAP.",
                                  .attach = {file},
                                  .source = "file"});
  }
  // The text must be a true beginning of the whole and exactly 200 characters long, so no dots or
  // other mark may be added at the cut.
  auto cut = [&](const Json& v, const std::string& whole) {
    const std::string s = v.get<std::string>();
    EXPECT_EQ(runeCount(s), 200u);
    EXPECT_TRUE(whole.starts_with(s));
  };
  // The reply's kept task texts are joined into the text of the whole reply.
  const httplib::Response raw = call("GET", "/api/tasks");
  // Parsing and writing the reply again must give the same bytes, so the joined text may not
  // differ from jsonText in member order, escapes or spacing, and it ends with one newline.
  EXPECT_EQ(raw.body, jsonText(Json::parse(raw.body)) + "\n");
  const Json tasks = json("GET", "/api/tasks")["tasks"];
  // ASSERT and not EXPECT, since indexing a const Json past its end is undefined.
  ASSERT_EQ(tasks.size(), 1u);
  cut(tasks[0]["subject"], subject);
  cut(tasks[0]["senderName"], sender);
  const Json today = json("GET", "/api/today");
  ASSERT_EQ(today["tasks"].size(), 1u);
  cut(today["tasks"][0]["subject"], subject);
  const Json inbox = json("GET", "/api/inbox/list")["items"];
  ASSERT_EQ(inbox.size(), 1u);
  cut(inbox[0]["subject"], subject);
  cut(inbox[0]["senderName"], sender);
  const Json files = json("GET", "/api/inbox/files");
  ASSERT_EQ(files.size(), 1u);
  cut(files[0]["subject"], subject);
  cut(files[0]["attach"][0], file);
  const Json hits = json("GET", "/api/search?q=berth");
  ASSERT_FALSE(hits.empty());
  cut(hits[0]["title"], subject);
  cut(hits[0]["who"], sender);
}

// Nothing is seeded here. A missing port call makes both portCall and plan null, while reminders
// stays a list, only an empty one.
TEST_F(StateRoute, TodayWithoutPortCall) {
  const Json j = json("GET", "/api/today");
  EXPECT_TRUE(j["portCall"].is_null());
  EXPECT_TRUE(j["plan"].is_null());
  EXPECT_EQ(j["reminders"], Json::array());
}

// The stored tables of the web sources reach Today: what is due within 7 days or overdue.
TEST_F(StateRoute, TodayListsWhatFallsDueInStoredTables) {
  {
    std::lock_guard lock(app->mu);
    app->profile.outlookMode = "file";
    sourcesOf(*app).sources = {Source{.id = "pms1", .name = "PMS", .kind = "pms"}};
    ASSERT_TRUE(app->save("sources.json"));
    // The table is found by its name, "srcdata-" and the id of the source, so the id here must
    // match the one above. Dates are read day first: 08/03/2026 is 8 March, two days before the
    // clock, hence days -2. Filter is overdue too but done, and Paint is 20 days ahead, beyond the
    // 7.
    ASSERT_TRUE(saveJSON("srcdata-pms1.json",
                         Json{{"headers", {"Job", "Due date", "Status"}},
                              {"rows", {{"Overhaul", "08/03/2026", "open"},
                                        {"Filter", "09/03/2026", "done"},
                                        {"Paint", "30/03/2026", ""}}}}));
  }
  const Json j = json("GET", "/api/today");
  ASSERT_EQ(j["srcDue"].size(), 1u) << j["srcDue"].dump();
  EXPECT_EQ(j["srcDue"][0], (Json{{"srcId", "pms1"}, {"src", "PMS"}, {"kind", "pms"},
                                  {"title", "Overhaul"}, {"date", "2026-03-08"}, {"days", -2}}));
}

TEST_F(StateRoute, TaskActionsAndRefusals) {
  seed();
  // Neither a body that is not JSON nor an action without a key may leave an entry in the store.
  EXPECT_EQ(errCode("POST", "/api/tasks", "not json"), "bad_request");
  EXPECT_EQ(errCode("POST", "/api/tasks", R"({"action":"done"})"), "bad_request");
  EXPECT_TRUE(mailworkOf(*app).tasks.empty());

  Json j = json("POST", "/api/tasks", R"({"key":"t:1","action":"snooze","hours":1.5})");
  // Hours may be a fraction: 12:00 and 1.5 hours give 13:30. The entry is kept although no listed
  // task has this key.
  EXPECT_EQ(formatRFC3339(mailworkOf(*app).tasks.all().at("t:1").until), "2026-03-10T13:30:00Z");
  EXPECT_EQ(j["tasks"], Json::array());
  EXPECT_EQ(j["guard"], "");
  EXPECT_EQ(j["files"], 0);
  EXPECT_EQ(j["days"], 14);
  EXPECT_TRUE(j["err"].is_null());
  EXPECT_EQ(j["digest"]["scanned"], 0);
  const httplib::Response raw = call("GET", "/api/tasks");
  EXPECT_EQ(raw.body, jsonText(Json::parse(raw.body)) + "\n");

  // Opening a task again erases its entry; no state "open" is stored in its place.
  json("POST", "/api/tasks", R"({"key":"t:1","action":"open"})");
  EXPECT_FALSE(mailworkOf(*app).tasks.contains("t:1"));
}

// A client that takes gzip reads the kept tasks reply byte for byte as one that does not, after
// each change of the list too: never an older text, never encoded twice.
TEST_F(StateRoute, TasksReplyReadsTheSameWithGzipTaken) {
  {
    std::lock_guard lock(app->mu);
    app->profile.outlookMode = "file";
    // The counter is also the minute of arrival, 09:00 to 09:39, so it has to stay below 60.
    for (int i = 0; i < 40; ++i)
      mailOf(*app).files.push_back({.id = fmt::format("f{}", i),
                                    .folder = "file",
                                    .subject = fmt::format("Crew list {}", i),
                                    .senderAddr = "agent@port.example",
                                    .received = Time::fromCivil(2026, 3, 10, 9, i),
                                    .body = "Please send the crew list by 11 March 1200.",
                                    .source = "file"});
    // The mails were put in directly and not through a route, so the test reports the change
    // itself, still under the lock.
    mailOf(*app).mailChanged();
  }
  httplib::Client c("127.0.0.1", listener.port());
  // Otherwise the client would unpack the body itself, and read() below could not tell how often
  // it was encoded.
  c.set_decompress(false);
  // With a null accept this adds no Accept-Encoding. The lambda returns a value, so ASSERT cannot
  // be used in it; a failed call is recorded and yields an empty response.
  const auto get = [&](const char* accept) {
    httplib::Headers h{{"X-BQX", token}};
    if (accept) h.emplace("Accept-Encoding", accept);
    httplib::Result r = c.Get("/api/tasks", h);
    EXPECT_TRUE(r && r->status == 200);
    return r ? *r : httplib::Response{};
  };
  // Unpacks one layer only: a body encoded twice would still be gzip afterwards and differ from
  // the plain one. A body that cannot be unpacked becomes "?", which no JSON reply equals.
  const auto read = [](const httplib::Response& r) {
    return r.get_header_value("Content-Encoding") == "gzip" ? gunzipOne(r.body).value_or("?")
                                                            : r.body;
  };
  const char* chromium = "gzip, deflate, br, zstd";
  for (const char* change : {"", "done", "snooze"}) {
    SCOPED_TRACE(change);
    // The key is read afresh, so the action meets whatever task heads the list at that moment; the
    // changes add up over the rounds.
    if (*change)
      json("POST", "/api/tasks",
           Json{{"key", json("GET", "/api/tasks")["tasks"][0]["key"]}, {"action", change}}.dump());
    const httplib::Response plain = get(nullptr);
    EXPECT_EQ(plain.get_header_value("Content-Encoding"), "");
    EXPECT_EQ(plain.body, jsonText(Json::parse(plain.body)) + "\n");
    // The same header twice in a row compares a repeated reply too, not just the first after the
    // change. In HTTP, q=0 refuses gzip although the word stands in the header.
    for (const char* accept : {chromium, chromium, "gzip;q=0, br"})
      EXPECT_EQ(read(get(accept)), plain.body) << accept;
  }
}

TEST_F(StateRoute, StateClockAndLanguage) {
  seed();
  Json j = json("GET", "/api/state");
  for (const char* m : {"profile", "version", "mock", "demo", "frozen", "now", "dataDir", "outDir",
                        "status", "tokens", "links", "scan", "defaultSubjects", "reportMinutes",
                        "actionMinutes", "docs", "hub", "ui"})
    EXPECT_TRUE(j.contains(m)) << m;
  // With the 18 names checked above, this count also rules out any further member.
  EXPECT_EQ(j.size(), 18u);
  EXPECT_EQ(j["tokens"]["PORT"], "SINGAPORE");
  EXPECT_EQ(j["links"][1], (Json{{"id", "fbb"}, {"kbps", 400}}));
  EXPECT_EQ(j["hub"], "Brinmar");
  EXPECT_TRUE(j["frozen"].get<bool>());
  EXPECT_EQ(j["dataDir"], data);

  // Outside sample mode the clock cannot be moved.
  httplib::Response r = call("POST", "/api/clock", R"({"now":"2026-01-01"})");
  EXPECT_EQ(r.status, 400);
  EXPECT_NE(r.body.find(R"("code":"forbidden","detail":"mock only")"), std::string::npos) << r.body;
  EXPECT_EQ(formatRFC3339(now()), "2026-03-10T12:00:00Z");

  // The language is set by free functions for the whole process; left at "ru", it would carry over
  // into later tests.
  const std::string before = curUILang();
  EXPECT_EQ(json("POST", "/api/ui/lang", R"({"lang":"de"})")["lang"], before);  // ignored
  EXPECT_EQ(json("POST", "/api/ui/lang", R"({"lang":"ru"})")["lang"], "ru");
  EXPECT_EQ(json("GET", "/api/ui/lang")["lang"], "ru");
  setUILang(before);

  j = json("GET", "/api/scan");
  EXPECT_TRUE(j["err"].is_null());
  EXPECT_EQ(j["inbox"], 0);
  EXPECT_EQ(json("GET", "/api/status")["mode"], "file");
}

TEST_F(StateRoute, ClockOfSampleMode) {
  seed();
  applyCmdLine(CmdLine{.mock = true});
  {
    // Marks the mail cache as filled, so that the checks after the move can show it was emptied:
    // scanned back to false and gen from 3 to 0.
    std::lock_guard lock(app->mu);
    mailOf(*app).cache.scanned = true;
    mailOf(*app).cache.gen = 3;
  }
  httplib::Response r = call("POST", "/api/clock", R"({"now":"next week"})");
  EXPECT_EQ(r.status, 400);
  // The refusal quotes the text it could not read. The search runs over raw JSON, where the quotes
  // are escaped, hence the backslashes.
  EXPECT_NE(r.body.find(R"(bad time \"next week\")"), std::string::npos) << r.body;
  EXPECT_EQ(formatRFC3339(now()), "2026-03-10T12:00:00Z");  // unchanged

  // A time without seconds or zone is accepted and comes back as the same hour in UTC.
  Json j = json("POST", "/api/clock", R"({"now":"2026-03-12 08:00","seed":true})");
  EXPECT_EQ(j["now"], "2026-03-12T08:00:00Z");
  {
    std::lock_guard lock(app->mu);
    EXPECT_EQ(formatRFC3339(*reportsOf(*app).ports[1].eta), "2026-03-15T06:00:00Z");  // dated anew
    EXPECT_FALSE(mailOf(*app).cache.scanned);
    EXPECT_EQ(mailOf(*app).cache.gen, 0);
  }
  json("POST", "/api/clock", "{}");  // no time: unfrozen
  EXPECT_FALSE(clockIsFrozen());
  resetProcessSettingsForTest();
}

// The routes that change the mail lists raise the mail counter, and the tasks reply after each
// is the list a fresh memo builds, whatever was kept of the reply before.
TEST_F(StateRoute, MailChangingRoutesRaiseTheMailCounter) {
  seed();
  applyCmdLine(CmdLine{.mock = true});
  // An empty memo leaves taskList nothing to reuse, so it works from the mails as they are now.
  // The Json is built before the lock is released.
  const auto rebuilt = [this] {
    std::lock_guard lock(app->mu);
    mailworkOf(*app).taskMemo = TaskMemo{};
    return Json(taskList(*app));
  };
  struct Case {
    const char* name;
    const char* path;
    const char* body;
  };
  const Case cases[] = {
      {"clock moved", "/api/clock", R"({"now":"2026-03-10T13:00:00Z"})"},
      {"clock moved and the demo seeded again", "/api/clock",
       R"({"now":"2026-03-10T14:00:00Z","seed":true})"},
      {"sample mailbox reset", "/api/mock/set", R"({"reset":true})"},
      {"all data reset", "/api/mock/set", R"({"fresh":true})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::lock_guard lock(app->mu);
      // Every round adds a mail that makes a task, since the route of an earlier round may have
      // emptied the lists, and an empty list could not show a stale reply.
      mailOf(*app).files.push_back({.id = std::string("f-") + c.name,
                                    .subject = "Crew list",
                                    .senderAddr = "agent@port.example",
                                    .received = now(),
                                    .body = "Please send the crew list by 11 March 1200.",
                                    .source = "file"});
      mailOf(*app).mailChanged();
    }
    const Json before = json("GET", "/api/tasks")["tasks"];
    ASSERT_FALSE(before.empty());
    // Read after the tasks request and just before the route, so a rise caused by that request is
    // not credited to the route.
    uint64_t gen = 0;
    {
      std::lock_guard lock(app->mu);
      gen = mailOf(*app).mailGen;
    }
    json("POST", c.path, c.body);
    {
      std::lock_guard lock(app->mu);
      // The counter has to keep rising even when all data is reset; one that started again from
      // zero would end below gen.
      EXPECT_GT(mailOf(*app).mailGen, gen);
    }
    json("GET", "/api/scan");  // the emptied cache read again now, not during the next reply
    EXPECT_EQ(json("GET", "/api/tasks")["tasks"], rebuilt());
  }
  resetProcessSettingsForTest();
}

}  // namespace
}  // namespace brinmar
