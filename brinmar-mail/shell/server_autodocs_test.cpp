#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <vector>

#include "auto/autodocs.h"
#include "core/clock.h"
#include "core/demo.h"
#include "core/routes_test_util.h"
#include "core/settings.h"
#include "core/tables.h"
#include "core/timesaved.h"
#include "crew/certs_crew.h"
#include "crew/crew.h"
#include "platform/files.h"
#include "platform/test_dir.h"
#include "platform/test_env.h"
#include "platform/test_log.h"
#include "reports/portcall.h"
#include "reports/report.h"
#include "shell/tray.h"

namespace brinmar {
namespace {

TEST(AutoLoop, FirstRunAfterTwoMinutesThenEveryTen) {
  setClock(*parseRFC3339("2026-03-10T12:00:00Z"));
  const Time start = now();
  std::vector<int64_t> runs, waits;
  autoLoop(
      [&](std::chrono::seconds d) {
        // Advancing the clock inside the wait makes the test instant. The fourth wait returns
        // false and ends the loop without a run, which gives four waits but three runs: 120, 120 +
        // 600 = 720, and 720 + 600 = 1320 seconds.
        waits.push_back(d.count());
        setClock(now().add(d));  // the program clock stands for time passing
        return waits.size() < 4;
      },
      [&] { runs.push_back(now().sub(start).count() / 1'000'000); });
  setClock(Time{});
  EXPECT_EQ(waits, (std::vector<int64_t>{120, 600, 600, 600}));
  EXPECT_EQ(runs, (std::vector<int64_t>{120, 720, 1320}));
}

// Builds two cards so that the notice has to choose: the first has the given sender and 2 of 3
// forms filled, the second a different sender and no counts set. A notice that took the wrong card
// would name "Older Agency".
docs::AutoInfo cards(std::string fromName, std::string from) {
  docs::AutoInfo i;
  docs::AutoCardView older;
  older.card.fromName = "Older Agency";
  docs::AutoCardView v;
  v.card.fromName = std::move(fromName);
  v.card.from = std::move(from);
  v.forms = 3;
  v.filled = 2;
  i.cards = {v, older};  // newest mail first
  return i;
}

TEST(AutoNotice, OnlyForNewFormsWhileTheWindowIsIdle) {
  const docs::AutoResult fresh{.newMail = 1};
  int asked = 0;
  const auto info = [&] {
    ++asked;
    return cards("Port Agency", "ops@agency.example");
  };
  EXPECT_FALSE(autoNotice({}, 120'000, info, false));        // nothing new (a closed module too)
  EXPECT_FALSE(autoNotice(fresh, 30'000, info, false));      // the window was used 30 s ago
  // The card list is passed as a callback so that it is built only when needed: neither refusal
  // above may have called it.
  EXPECT_EQ(asked, 0);
  EXPECT_FALSE(autoNotice(fresh, 120'000, [] { return docs::AutoInfo{}; }, false));  // no card

  auto n = autoNotice(fresh, 120'000, info, false);
  ASSERT_TRUE(n);
  EXPECT_EQ(n->title, "Forms from Port Agency");
  EXPECT_EQ(n->text, "2 of 3 forms filled. Check them and prepare the reply.");
  EXPECT_EQ(n->link, "#/today");
  n = autoNotice(fresh, 120'000, info, true);
  EXPECT_EQ(n->title, "Бланки от Port Agency");
  EXPECT_EQ(n->text, "Заполнено бланков: 2 из 3. Проверьте и подготовьте ответ.");

  struct Case {
    std::string fromName, from, title;
  };
  // A sender name that is empty or only spaces gives way to the address. If the address is blank
  // too, nothing follows "Forms from " and the title keeps its trailing space.
  for (const Case& c : {Case{" ", "ops@agency.example", "Forms from ops@agency.example"},
                        Case{"", " ", "Forms from "}}) {
    n = autoNotice(fresh, 120'000, [&] { return cards(c.fromName, c.from); }, false);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->title, c.title);
  }

  // Shown through the stand-in tray, which logs each notice.
  EnvGuard env;
  TestDir dir("autonotice");
  env.set("BRINMAR_STANDIN", dir.path().string());
  ASSERT_TRUE(trayStart({}));
  // Capture starts after trayStart, and the comparison is with the full list, so the notice must
  // be the only line logged from here through trayStop.
  LogCapture log;
  n = autoNotice(fresh, 120'000, info, false);
  trayNotify(n->title, n->text, n->link);
  trayStop();
  EXPECT_EQ(log.take(), std::vector<std::string>{
                            "tray: notice \"Forms from Port Agency\" \"2 of 3 forms filled. Check "
                            "them and prepare the reply.\" #/today"});
}

using AutodocsRoutes = RouteTest;

TEST_F(AutodocsRoutes, WithoutTheDocumentsModule) {
  EXPECT_EQ(json("GET", "/api/autodocs"), (Json{{"on", false}, {"docs", false}}));
  EXPECT_EQ(errCode("POST", "/api/autodocs/run", "{}"), "no_docs");
  EXPECT_EQ(errCode("POST", "/api/autodocs/dismiss", R"({"mail":"m1"})"), "item_gone");
  // Dismiss gives the same answer for an unreadable body as for an unknown mail, whereas reply
  // answers an unreadable body with bad_request.
  EXPECT_EQ(errCode("POST", "/api/autodocs/dismiss", "not json"), "item_gone");
  EXPECT_EQ(errCode("POST", "/api/autodocs/check", R"({"mail":"m1"})"), "bad_request");
  EXPECT_EQ(errCode("POST", "/api/autodocs/reply", "{}"), "bad_request");
  EXPECT_EQ(errCode("POST", "/api/autodocs/reply", "[1"), "bad_request");
  EXPECT_EQ(errCode("POST", "/api/autodocs/settings", R"({"on":true})"), "bad_request");
  EXPECT_EQ(errCode("POST", "/api/prearrival", R"({"preview":true})"), "no_docs");
  // The time saved by the two actions counts from the start.
  EXPECT_EQ(actionMinutes().at("autoForm"), 12);
  EXPECT_EQ(actionMinutes().at("prearrival"), 40);
}

// The same served handler with the documents module mounted over the fresh data folder.
class AutodocsModuleRoutes : public RouteTest {
 protected:
  // False is a value here, not an absence: the module is mounted with demo off. An empty optional
  // would leave it out, and the check in SetUp would fail.
  std::optional<bool> docsDemo() const override { return false; }
  void SetUp() override {
    RouteTest::SetUp();
    ASSERT_NE(s->docs, nullptr);
  }
  void TearDown() override {
    RouteTest::TearDown();
    docs::unmountForTests();
  }
};

// (The module's dictionary defaults always give a particulars sheet, so "nothing_saved" does not
// come from a mounted module.)
TEST_F(AutodocsModuleRoutes, PrearrivalCreateErrors) {
  // Read before any case runs, because the second case replaces this folder with a file of the
  // same name.
  const std::string base = s->docs->PackData().OutBase;
  struct Case {
    const char* name;
    std::function<void(App&)> set;
    const char* code;
  };
  // The order matters: the second case leaves a plain file where the output folder was, so a later
  // case that needs to write a pack would fail for that reason.
  const Case cases[] = {
      {"no current port call", [](App& a) { crewOf(a).certs = {Cert{.id = "k", .name = "IOPP"}}; },
       "no_portcall"},
      {"an output base that is a file",
       [&](App& a) {
         reportsOf(a).ports.push_back(PortCall{.id = "c1",
                                               .port = "Busan",
                                               .tz = 540,
                                               .eta = *parseRFC3339("2026-03-12T06:00:00Z"),
                                               .status = "planned"});
         crewOf(a).certs = {Cert{.id = "k", .name = "IOPP"}};
         // The folder has to go first, since a file cannot be written over a directory. With a
         // planned port call in place the request gets past no_portcall, and the blocked output
         // base is what makes it fail.
         std::filesystem::remove_all(base);
         ASSERT_TRUE(writeSync(base, "not a folder"));
       },
       "write_fail"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // Clearing the tables keeps one case's port call or certificates out of the next. The inner
      // block releases the lock before the request goes out, so a route that takes app->mu on the
      // listener's side is not left waiting for this thread.
      std::lock_guard lock(app->mu);
      reportsOf(*app).ports.clear();
      crewOf(*app).certs.clear();
      crewOf(*app).crew.clear();
      c.set(*app);
    }
    EXPECT_EQ(errCode("POST", "/api/prearrival", R"({"tasks":[]})"), c.code);
    // A preview is refused for the missing port call as well; the write failure is tried only with
    // a real create.
    if (std::string_view(c.code) == "no_portcall") {
      EXPECT_EQ(errCode("POST", "/api/prearrival", R"({"preview":true})"), c.code);
    }
  }
  std::lock_guard lock(app->mu);
  EXPECT_EQ(app->stats.size(), 0u);  // no "prearrival" event for a failed pack
}

// The demo ship in file mode, seeded as a demo start seeds it, with the module in demo mode.
class AutodocsDemoRoutes : public RouteTest {
 protected:
  // Replaces the base set-up instead of extending it, so the order is its own. Settings and data
  // folder are in place before the App is made and seeded. Binding to port 0 lets the system pick
  // a free port, which must be known before the server is constructed with it; serving starts
  // last.
  void SetUp() override {
    setProcessSettings({.sample = true, .mockMode = "file", .nobrowser = true});
    ASSERT_FALSE(dir.path().empty());
    data = (dir.path() / "data").string();
    resetDataDirForTest(data);
    app = newApp();
    ASSERT_TRUE(seedDemo(*app));
    ASSERT_TRUE(listener.bind(0));
    s = newTestServer(*app, token, listener.port(), true, "launch-key");
    listener.serve(testServedHandler(*s, true));
    ASSERT_NE(s->docs, nullptr);
  }
  void TearDown() override {
    RouteTest::TearDown();
    docs::unmountForTests();
    // The sample and file-mode settings are process-wide, so leaving them set would carry the demo
    // into tests that run later.
    resetProcessSettingsForTest();
  }
  // Counts the recorded events by kind. It takes app->mu itself, so call it without holding the
  // lock. A kind that never occurred is absent from the map and reads as 0 through operator[],
  // which is why callers keep non-const copies.
  std::map<std::string, int> events() {
    std::lock_guard lock(app->mu);
    std::map<std::string, int> n;
    for (const StatEvent& e : app->stats) n[e.kind]++;
    return n;
  }
};

TEST_F(AutodocsDemoRoutes, ReplyCountsEachAgentFormAndThePackOnce) {
  const std::string mail = "mock-sg-revised";
  const Json ran = json("POST", "/api/autodocs/run", "{}");
  Json card;
  for (const Json& c : ran["auto"]["cards"])
    if (c["mailId"] == mail) card = c;
  ASSERT_TRUE(card.is_object()) << ran.dump();
  // Three forms are left on the card: the crew list, the stores and the effects. The pack then
  // holds the ports and the particulars (no certificates).
  httplib::Client docs("127.0.0.1", listener.port());
  int kept = 0;
  // The card is a copy from the run's answer, so deleting documents on the server does not disturb
  // this loop. The kinds string is compared whole: a document that lists "crew" together with
  // another kind is deleted too.
  for (const Json& d : card["docList"]) {
    const std::string kinds = d.value("kinds", "");
    if (kinds == "crew" || kinds == "stores") {
      kept++;
      continue;
    }
    auto r = docs.Delete("/docs/api/doc/" + d["id"].get<std::string>(), {{"X-BKX", token}});
    ASSERT_TRUE(r && r->status == 200) << d.dump();
  }
  // Two kinds yield three documents, so one of them occurs twice. The file and event counts below
  // rest on this number.
  ASSERT_EQ(kept, 3);
  {
    // Without certificates the pack is down to its two generated sheets, which makes its content
    // predictable.
    std::lock_guard lock(app->mu);
    crewOf(*app).certs.clear();
  }
  // Events recorded earlier, by the seeding or the run, are also in the counts, so the test
  // compares differences, not totals.
  auto before = events();
  const Json r = json("POST", "/api/autodocs/reply",
                      R"({"mail":"mock-sg-revised","pack":true,"confirm":true})");
  std::vector<std::string> kinds;
  for (const Json& f : r["pack"]) kinds.push_back(f["kind"]);
  EXPECT_EQ(kinds, (std::vector<std::string>{"ports", "particulars"})) << r.dump();
  // Three kept forms plus the two files of the pack.
  EXPECT_EQ(r["reply"]["files"].size(), 5u) << r.dump();
  auto after = events();
  // Each kept form counts as its own event, while the pack counts once although it holds two
  // files: 3 and 1 for five attached files.
  EXPECT_EQ(after["autoForm"] - before["autoForm"], 3);
  EXPECT_EQ(after["prearrival"] - before["prearrival"], 1);
}

}  // namespace
}  // namespace brinmar
