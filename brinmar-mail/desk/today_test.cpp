/*
 * Checks the reminder list that remindersOf builds from one RemInputs value, and the snooze,
 * dismiss and notified marks that setReminderStates stores. The first tests need no app: they
 * start from base(), fill in the inputs under test and compare ids, codes, args and order. The
 * ReminderStatesTest group runs on a fresh app with a set clock and also looks at reminders.json
 * on disk. The two halves meet in the id: it is the key a mark is stored under, so a changed id
 * format would leave stored marks without their reminder.
 */
#include "desk/today.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/test_app.h"
#include "crew/crew.h"

namespace brinmar {
namespace {

// Dereferenced without a check, so the literal has to be valid RFC 3339.
Time at(const char* s) { return *parseRFC3339(s); }

// The stage is the smallest positive one that still covers the days left: 45 days fit under 90 and
// 60, so 60 is picked. Equality counts as covered, and 100 days lie beyond the widest stage.
TEST(Reminders, CertStage) {
  const std::vector<int> w = {90, 60, 30};
  EXPECT_EQ(certStage(w, 45), 60);
  EXPECT_EQ(certStage(w, 20), 30);
  EXPECT_EQ(certStage(w, 30), 30);
  EXPECT_EQ(certStage(w, 100), std::nullopt);
  EXPECT_EQ(certStage({0, -5}, 0), std::nullopt);  // not positive
}

// The zone is in minutes, so 360 is UTC+6. The noon and brief reminders are switched off here, so
// a test sees them only if it asks for them. atSea keeps its default, and the ordering test counts
// on that default to get its noon reminder.
RemInputs base() {
  RemInputs in;
  in.profile = defaultProfile();
  in.profile.setupDone = true;
  in.profile.tz = 360;
  in.profile.noonRemind = false;
  in.profile.briefOn = false;
  in.now = at("2026-03-10T06:00:00Z");  // 12:00 ship's time
  return in;
}

// Keeps the list's order, so one comparison checks both which reminders came out and how they were
// sorted.
std::vector<std::string> ids(const std::vector<Reminder>& rs) {
  std::vector<std::string> out;
  for (const auto& r : rs) out.push_back(r.id);
  return out;
}

// An update notice needs no other input once setup is done, so an empty list here shows that setup
// holds back even that one.
TEST(Reminders, NoneBeforeSetupEvenWithUpdate) {
  RemInputs in = base();
  in.profile.setupDone = false;
  in.update = "1.7.0";
  EXPECT_TRUE(remindersOf(in).empty());
}

// With the default profile a task shows from 120 minutes ahead down to 0 as a deadline with its
// minutes left, then as overdue without a number. A task 30 minutes late still shows; one 25 hours
// late is gone.
TEST(Reminders, DeadlineAndOverdueWindows) {
  struct Case {
    int minutesAhead;
    std::string id, code;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {90, "dl:k", "r.deadline", {"Crew list", "90"}},
      {120, "dl:k", "r.deadline", {"Crew list", "120"}},  // the far end is included
      {150, "", "", {}},
      {0, "dl:k", "r.deadline", {"Crew list", "0"}},
      {-30, "od:k", "r.overdue", {"Crew list"}},
      {-25 * 60, "", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.minutesAhead);
    RemInputs in = base();
    in.dueTasks = {{.key = "k",
                    .subject = "Crew list",
                    .due = in.now.add(std::chrono::minutes(c.minutesAhead))}};
    const auto rs = remindersOf(in);
    if (c.id.empty()) {
      EXPECT_TRUE(rs.empty());
      continue;
    }
    ASSERT_EQ(rs.size(), 1u);
    EXPECT_EQ(rs[0].id, c.id);
    EXPECT_EQ(rs[0].code, c.code);
    EXPECT_EQ(rs[0].args, c.args);
    EXPECT_EQ(rs[0].action, "#/deadlines?task=k");
    EXPECT_TRUE(rs[0].isNew);
  }
  RemInputs in = base();
  in.profile.deadlineRemindH = 1e300;  // a damaged file: a year at most, no overflow
  // 300 days lie inside the one-year limit, and 300 * 24 * 60 gives the 432000 minutes expected
  // below.
  in.dueTasks = {{.key = "k", .subject = "s", .due = in.now.add(std::chrono::hours(24 * 300))}};
  EXPECT_EQ(remindersOf(in).at(0).args.at(1), "432000");
  in = base();  // a part of a minute counts as a whole one
  in.dueTasks = {
      {.key = "k", .subject = "s", .due = in.now.add(std::chrono::seconds(89 * 60 + 1))}};
  EXPECT_EQ(remindersOf(in).at(0).args.at(1), "90");
}

// The id ends in the stage reached, or in exp once the days are negative. 100 days are beyond the
// widest stage and a certificate without a day count has nothing to measure, so neither c nor e
// appears.
TEST(Reminders, CertificateStagesAndExpiry) {
  RemInputs in = base();
  in.certs = {{"a", "SMC", 45},
              {"b", "IOPP", 20},
              {"c", "MLC", 100},
              {"d", "SSCEC", -2},
              {"e", "Registry", std::nullopt}};
  const auto rs = remindersOf(in);
  // Both "bad" ones share a rank and a due time: register order stays.
  ASSERT_EQ(ids(rs), (std::vector<std::string>{"cert:b:30", "cert:d:exp", "cert:a:60"}));
  EXPECT_EQ(rs[1].code, "r.certExpired");
  EXPECT_EQ(rs[1].args, std::vector<std::string>{"SSCEC"});
  EXPECT_EQ(rs[0].level, "bad");
  EXPECT_EQ(rs[1].level, "bad");
  EXPECT_EQ(rs[2].level, "warn");
  EXPECT_EQ(rs[2].args, (std::vector<std::string>{"SMC", "45"}));
  // Pins the text form: the order of the members, isNew sent as "new", and a due time equal to
  // now.
  EXPECT_EQ(jsonText(Json(rs[2])),
            R"({"id":"cert:a:60","kind":"cert","code":"r.cert","args":["SMC","45"],)"
            R"("due":"2026-03-10T06:00:00Z","action":"#/certs","level":"warn","new":true})");
}

// A mark hides a reminder by dismissal or by a snooze still ahead of now; a snooze that has run
// out lets it back in. isNew then depends on the notified mark, which is why c is new and d is
// not.
TEST(Reminders, AdmissionByStoredState) {
  RemInputs in = base();
  in.certs = {{"a", "A", 45}, {"b", "B", 45}, {"c", "C", 45}, {"d", "D", 45}};
  in.rem = {{"cert:a:60", {.dismissed = true}},
            {"cert:b:60", {.snooze = at("2026-03-11T00:00:00Z")}},
            {"cert:c:60", {.snooze = at("2026-03-09T00:00:00Z")}},  // past: back, new
            {"cert:d:60", {.snooze = at("2026-03-09T00:00:00Z"), .notified = true}},
            {"cert:a:90", {.dismissed = true}}};  // an earlier stage hides nothing now
  const auto rs = remindersOf(in);
  ASSERT_EQ(ids(rs), (std::vector<std::string>{"cert:c:60", "cert:d:60"}));
  EXPECT_TRUE(rs[0].isNew);
  EXPECT_FALSE(rs[1].isNew);
}

// At UTC+6 the 11:30 limit falls at 05:30Z, so 05:29Z is one minute too early. A report silences
// the reminder when its own date, read in the zone stored with it, is the ship's date today.
TEST(Reminders, NoonOnlyAtSeaWithoutTodaysReport) {
  struct Case {
    const char* name;
    bool atSea;
    std::vector<RemInputs::Noon> noons;
    const char* now;
    bool want;
  };
  const Case cases[] = {
      {"at sea, after 11:30", true, {}, "2026-03-10T06:00:00Z", true},
      {"before 11:30", true, {}, "2026-03-10T05:29:00Z", false},
      {"after an arrival", false, {}, "2026-03-10T06:00:00Z", false},
      {"report dated today",
       true,
       {{at("2026-03-10T00:30:00Z"), "0"}},
       "2026-03-10T06:00:00Z",
       false},
      {"report yesterday", true, {{at("2026-03-09T06:00:00Z"), ""}}, "2026-03-10T06:00:00Z", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RemInputs in = base();
    in.profile.noonRemind = true;
    in.atSea = c.atSea;
    in.noons = c.noons;
    in.now = at(c.now);
    const auto rs = remindersOf(in);
    const bool got = !rs.empty() && rs[0].kind == "noon";
    EXPECT_EQ(got, c.want);
    // The check of rs[0] is repeated because a failed EXPECT_EQ does not stop the test, and an
    // empty list must not be indexed.
    if (c.want && !rs.empty() && rs[0].kind == "noon") {
      EXPECT_EQ(rs[0].id, "noon:2026-03-10");
      EXPECT_EQ(rs[0].args,
                (std::vector<std::string>{"11:30", "12:00", "2026-03-10T12:00:00+06:00"}));
      EXPECT_EQ(formatRFC3339(rs[0].due), "2026-03-10T12:00:00+06:00");
    }
  }
  // A report at 21:00 UTC on 9 March is 10 March in its zone UTC+5, though 9 March in UTC.
  RemInputs in = base();
  in.profile.noonRemind = true;
  in.noons = {{at("2026-03-09T21:00:00Z"), "300"}};
  EXPECT_TRUE(remindersOf(in).empty());
  in.noons = {{at("2026-03-09T17:00:00Z"), "0"}};  // 9 March in UTC, 10 March aboard: ignored
  EXPECT_FALSE(remindersOf(in).empty());
}

// The plan row marked due gives the notice for 24 hours; the missed 72-hour row gives none, though
// it still travels in the args of the jump.
TEST(Reminders, EtaNoticeAndJumpLinks) {
  RemInputs in = base();
  RemInputs::Call call{.id = "pc1",
                       .port = "Port Louis",
                       .status = "planned",
                       .tz = 240,
                       .eta = at("2026-03-11T10:00:00Z")};
  call.plan = {{72, at("2026-03-08T10:00:00Z"), "missed"}, {24, at("2026-03-10T10:00:00Z"), "due"}};
  // The old ETA is 06:30Z, or 10:30 at the port (240 minutes east). The new one is 10:00 there,
  // 06:00Z, half an hour earlier, hence "-0.5". The id ends in the new port time, so a further
  // change makes a new reminder that an old dismissal does not hide.
  call.etaJump = RemInputs::Jump{.from = at("2026-03-11T06:30:00Z"),
                                 .to = at("2026-03-11T10:00:00+04:00"),
                                 .at = at("2026-03-10T05:00:00Z")};
  in.call = call;
  const auto rs = remindersOf(in);
  ASSERT_EQ(ids(rs), (std::vector<std::string>{"etajump:pc1:202603111000", "eta:pc1:24"}));
  EXPECT_EQ(rs[1].action, "#/reports/eta?hours=24&port=Port Louis");  // as stored
  EXPECT_EQ(rs[1].args, (std::vector<std::string>{"24", "Port Louis"}));
  // This link is query-encoded: the space becomes + and the colon %3A. prevEta is the old ETA in
  // port time.
  EXPECT_EQ(rs[0].action, "#/reports/eta?port=Port+Louis&revised=1&prevEta=2026-03-11+10%3A30");
  EXPECT_EQ(rs[0].args,
            (std::vector<std::string>{
                "Port Louis", "2026-03-11T06:30:00Z", "2026-03-11T10:00:00+04:00", "-0.5", "240",
                "72|2026-03-08T10:00:00Z|missed,24|2026-03-10T10:00:00Z|due"}));

  in.call->status = "arrived";  // no jump once arrived
  EXPECT_EQ(ids(remindersOf(in)), std::vector<std::string>{"eta:pc1:24"});
}

TEST(Reminders, OrderAndUpdateLast) {
  RemInputs in = base();
  in.profile.noonRemind = true;
  in.profile.briefOn = true;
  in.profile.briefAt = "07:30";
  in.now = at("2026-03-10T06:00:00Z");  // 12:00 aboard: brief still within 6 h
  in.update = "1.7.0";
  in.needAction = 4;
  in.overdue = 1;
  in.certs = {{"w", "W", 80}, {"b", "B", 10}};
  // The second crew document is only at "warn" and is expected to give no reminder.
  in.crew = {{"crew-05", "A B", "passport", "2026-03-19", "bad"},
             {"crew-06", "C D", "passport", "2026-07-19", "warn"}};
  in.dueTasks = {{.key = "dl", .subject = "s", .due = in.now.add(std::chrono::minutes(30))},
                 {.key = "od", .subject = "s", .due = in.now.add(std::chrono::minutes(-30))}};
  in.safety = {
      {.id = "drill:x", .kind = "drill", .code = "r.drill", .due = in.now, .level = "warn"}};
  // Rank goes before due time: the noon report due now stands ahead of the deadline, and the bad
  // certificate ahead of the one at stage 90.
  const auto rs = remindersOf(in);
  EXPECT_EQ(ids(rs), (std::vector<std::string>{"od:od", "noon:2026-03-10", "dl:dl", "cert:b:30",
                                               "crew:crew-05:passport", "cert:w:90",
                                               "brief:2026-03-10", "drill:x", "upd:1.7.0"}));
  // brief due 07:30 sorts before the safety item due now within rank 7
  EXPECT_EQ(rs[6].args, (std::vector<std::string>{"4", "1"}));
  // drill:x is given no args, and even then the member has to be an array and not null.
  for (const auto& r : rs) EXPECT_TRUE(Json(r)["args"].is_array()) << r.id;
}

// An unset snooze must not be written out as a time.
TEST(Reminders, StateJSONLeavesOutEmptyMembers) { EXPECT_EQ(jsonText(Json(RemState{})), "{}"); }

// A fresh state with the clock at 2026-03-10 12:00 UTC.
class ReminderStatesTest : public FreshAppTest {
 protected:
  void SetUp() override {
    FreshAppTest::SetUp();
    setClock(at("2026-03-10T12:00:00Z"));
  }
  std::string file(const std::string& name) const { return (dir.path() / "data" / name).string(); }
};

// Compared as JSON after a restart, so the entry y, which has no mark set, must survive as a key
// too.
TEST_F(ReminderStatesTest, TheWordIsReadAtStart) {
  EXPECT_TRUE(deskOf(*a).rem.empty());
  deskOf(*a).rem["x"] = {.dismissed = true, .snooze = at("2026-03-10T13:00:00Z"), .notified = true};
  deskOf(*a).rem["y"] = {};
  ASSERT_TRUE(a->save("reminders.json"));
  EXPECT_EQ(Json(deskOf(*newApp()).rem), Json(deskOf(*a).rem));

  // The temporary stream closes at the end of the statement, so the text is on disk before the new
  // app reads it. A null file must load as no marks.
  std::ofstream(file("reminders.json")) << "null";
  EXPECT_TRUE(deskOf(*newApp()).rem.empty());
}

TEST_F(ReminderStatesTest, SnoozeDismissAndNotifiedPerId) {
  for (const char* id : {"a", "b", "c"}) deskOf(*a).rem[id] = {};  // stored before
  // id and ids are taken together. The clock stands at 12:00, so 90 minutes end at 13:30 for all
  // three.
  ASSERT_TRUE(
      setReminderStates(*a, {.id = "c", .ids = {"a", "b"}, .action = "snooze", .minutes = 90}));
  for (const char* id : {"a", "b", "c"})
    EXPECT_EQ(deskOf(*a).rem.at(id).snooze, at("2026-03-10T13:30:00Z"));
  // The marks add up: neither action clears the other, and the snooze of a is still there at the
  // end of the test.
  ASSERT_TRUE(setReminderStates(*a, {.id = "a", .action = "dismiss"}));
  ASSERT_TRUE(setReminderStates(*a, {.ids = {"a"}, .action = "notified"}));
  EXPECT_TRUE(deskOf(*a).rem.at("a").dismissed);
  EXPECT_TRUE(deskOf(*a).rem.at("a").notified);

  std::filesystem::remove(file("reminders.json"));
  ASSERT_TRUE(setReminderStates(*a, {.id = "c", .action = "other"}));
  EXPECT_TRUE(std::filesystem::exists(file("reminders.json")));  // saved though nothing changed

  // Infinite minutes give no usable time, so the request is refused and the earlier snooze stays.
  auto st = setReminderStates(*a, {.id = "a", .action = "snooze", .minutes = INFINITY});
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().code, "bad_request");
  EXPECT_EQ(deskOf(*a).rem.at("a").snooze, at("2026-03-10T13:30:00Z"));
}

TEST_F(ReminderStatesTest, OnlyForKnownIds) {
  // No reminder is listed before setup, and an id that is neither listed nor stored is refused.
  a->profile.setupDone = true;
  crewOf(*a).certs.push_back(
      {.id = "lc", .name = "Load Line", .expires = "2026-03-01"});  // expired
  ASSERT_TRUE(setReminderStates(*a, {.id = "cert:lc:exp", .action = "dismiss"}));
  EXPECT_TRUE(deskOf(*a).rem.at("cert:lc:exp").dismissed);
  // Still known once dismissed, though the list no longer shows it.
  ASSERT_TRUE(setReminderStates(*a, {.id = "cert:lc:exp", .action = "notified"}));

  // Removed first, so that the file's absence at the end proves that the refused requests saved
  // nothing.
  std::filesystem::remove(file("reminders.json"));
  // The second request mixes a known id with an unknown one: it is refused as a whole, and the
  // known id gets no snooze.
  for (const RemAction& r :
       {RemAction{.id = "cert:nobody:exp", .action = "dismiss"},
        RemAction{.id = "cert:lc:exp", .ids = {"made-up"}, .action = "snooze", .minutes = 60}}) {
    SCOPED_TRACE(r.id);
    auto st = setReminderStates(*a, r);
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().code, "bad_request");
  }
  EXPECT_EQ(deskOf(*a).rem.size(), 1u);  // nothing stored for the unknown ids
  EXPECT_EQ(deskOf(*a).rem.at("cert:lc:exp").snooze, Time{});
  EXPECT_FALSE(std::filesystem::exists(file("reminders.json")));
}

}  // namespace
}  // namespace brinmar
