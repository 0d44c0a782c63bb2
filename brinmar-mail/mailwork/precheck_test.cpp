/*
 * Runs precheckDraft, weekStart, savingsOf and savings against figures worked out by hand. The
 * draft tests take their profile from ship() and change only their own copy; where ownText matters
 * they set it themselves, because precheckDraft does not derive it from the body. The savings
 * tests use a small event record and fixed times, apart from the last, which goes through a blank
 * application and the process-wide rate table.
 */
#include "mailwork/precheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <tuple>
#include <utility>

#include "core/state.h"
#include "core/tables.h"

namespace brinmar {
namespace {

// Of the three groups only a1 can raise pc.prevAgent: a2 has no port and c is no agent.
Profile ship() {
  Profile p = defaultProfile();
  p.vessel = "Ocean Star";
  p.groups = {{.id = "a1", .kind = "agent", .port = "Novorossiysk", .emails = {"ops@novoagent.ru"}},
              {.id = "a2", .kind = "agent", .emails = {"any@agent.com"}},  // no port: never
              {.id = "c", .kind = "company", .port = "Tuapse", .emails = {"x@co.com"}}};
  return p;
}

// Order and repeats are kept, so comparing the list also checks the order of the findings.
std::vector<std::string> codes(const CheckOut& c) {
  std::vector<std::string> out;
  for (const Issue& i : c.issues) out.push_back(i.code);
  return out;
}

TEST(Precheck, PromisedAttachmentOnlyFromOwnText) {
  struct Case {
    const char* name;
    DraftCheck d;
    std::vector<std::string> args;  // empty: no issue
  };
  const std::string quoted = "Thanks\n\n> Please find attached the list";
  const Case cases[] = {
      {"new draft, leftmost and longest alternative",
       {.to = {"a@b.c"},
        .subject = "OCEAN STAR",
        .body = "Please find attached our ETA",
        .ownText = "Please find attached our ETA"},
       {"Please find attached"}},
      {"subject counts for a new draft",
       {.to = {"a@b.c"}, .subject = "Ocean Star docs enclosed", .body = "x", .ownText = "x"},
       {"enclosed"}},
      {"only in the quoted history of a reply",
       {.subject = "RE: list", .body = quoted, .ownText = "Thanks", .kind = "reply"},
       {}},
      {"a reply ignores the subject",
       {.subject = "attached", .body = "ok", .ownText = "ok", .kind = "reply"},
       {}},
      {"Russian stem in a reply",
       {.body = "Документы прилагаем.", .ownText = "Документы прилагаем.", .kind = "reply"},
       {"прилагаем"}},
      {"files present",
       {.to = {"a@b.c"},
        .subject = "Ocean Star",
        .body = "attached",
        .ownText = "attached",
        .files = 1},
       {}},
      {"a word inside another is no promise",
       {.to = {"a@b.c"}, .subject = "Ocean Star", .body = "unattached", .ownText = "unattached"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CheckOut out = precheckDraft(ship(), "", c.d);
    std::vector<std::string> got;
    // Other findings are passed over; got stays empty when pc.attachWords is absent, which matches
    // a case without args.
    for (const Issue& i : out.issues)
      if (i.code == "pc.attachWords") got = i.args;
    EXPECT_EQ(got, c.args);
  }
}

TEST(Precheck, ReplyWithoutRecipientsHasNoToOrVesselIssue) {
  const CheckOut out = precheckDraft(ship(), "", {.subject = "RE: hi", .kind = "reply"});
  EXPECT_TRUE(out.issues.empty());
  // An empty list has to be written as [], not null; 12 characters reach just past it.
  EXPECT_EQ(jsonText(Json(out)).substr(0, 12), R"({"issues":[])");
}

TEST(Precheck, PreviousAgentAndItsFix) {
  struct Case {
    std::string draftPort, callPort;
    bool want;
  };
  const Case cases[] = {
      {"", "Tuapse", true},               // the current call's port
      {" Tuapse ", "", true},             // the draft's own port, trimmed
      {"", "Novorossiysk roads", false},  // the group's port is contained
      {"NOVOROSSIYSK", "", false},        // same port, any case
      {"", "", false},                    // no port at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.draftPort + "|" + c.callPort);
    DraftCheck d{.to = {"a@b.c"},
                 .cc = {"OPS@novoagent.ru", "any@agent.com"},
                 .subject = "Ocean Star",
                 .port = c.draftPort};
    const CheckOut out = precheckDraft(ship(), c.callPort, d);
    const Issue* found = nullptr;
    for (const Issue& i : out.issues)
      if (i.code == "pc.prevAgent") {
        EXPECT_EQ(found, nullptr) << "one issue only";
        found = &i;
      }
    ASSERT_EQ(found != nullptr, c.want);
    if (found) {
      EXPECT_EQ(found->args,
                (std::vector<std::string>{"OPS@novoagent.ru", "Novorossiysk", "Tuapse"}));
      EXPECT_EQ(found->fix, "remove:OPS@novoagent.ru");
    }
  }
}

TEST(Precheck, VesselCyrillicTokenInOrder) {
  // No recipients, no vessel name in the subject, a Cyrillic word and a placeholder give one
  // finding each, and the spaces around the subject must be gone from the proposed one.
  DraftCheck d{.subject = " Noon report {VESSEL} ",
               .body = "Курс 062, all well {X} {ETA}",
               .kind = "report"};
  const CheckOut out = precheckDraft(ship(), "", d);
  ASSERT_EQ(codes(out), (std::vector<std::string>{"pc.noTo", "pc.noVessel", "pc.cyr", "pc.token"}));
  EXPECT_EQ(out.issues[1].args, std::vector<std::string>{"MV OCEAN STAR"});
  EXPECT_EQ(out.issues[1].fix, "subject:MV OCEAN STAR / Noon report {VESSEL}");
  EXPECT_EQ(out.issues[2].args, std::vector<std::string>{"Курс"});
  // The subject is searched before the body, so {VESSEL} is reported rather than {ETA}.
  EXPECT_EQ(out.issues[3].args, std::vector<std::string>{"{VESSEL}"});  // not the single {X}

  d.subject = "MV ocean star";  // name present in any case; cyrillic only for reports
  d.body = "Курс {X}";
  d.kind = "";
  d.to = {"a@b.c"};
  EXPECT_TRUE(precheckDraft(ship(), "", d).issues.empty());
}

TEST(Precheck, WireSizeTimeCostAndLimit) {
  Profile p = ship();
  p.linkKbps = 400;
  p.tariffPerMB = 10;
  p.currency = "EUR";
  p.link = "fbb";
  DraftCheck d{.to = {"a@b.c"},
               .subject = "Ocean Star",
               .body = std::string(100000, 'x'),
               .bytes = 1000000,
               .files = 2};
  CheckOut out = precheckDraft(p, "", d);
  // (100000 + 1000000) * 1.37 = 1507000, plus the fixed 12288.
  EXPECT_EQ(out.wire, 1519288);
  EXPECT_TRUE(out.issues.empty());  // 2048 KiB is more
  // 8 * 1519288 / 400000 = 30.39 seconds, times 1.15.
  EXPECT_NEAR(out.seconds, 34.94, 0.01);
  EXPECT_NEAR(out.cost, 1519288.0 / 1048576 * 10, 1e-9);
  EXPECT_EQ(out.cur, "EUR");
  EXPECT_EQ(out.link, "fbb");

  p.limitKB = 1000;
  p.linkKbps = 0;  // below 1 counts as 400
  out = precheckDraft(p, "", d);
  // The limit is now 1000 * 1024 = 1024000 bytes, below 1519288.
  ASSERT_EQ(codes(out), std::vector<std::string>{"pc.overLimit"});
  EXPECT_EQ(out.issues[0].level, "bad");
  EXPECT_EQ(out.issues[0].args, (std::vector<std::string>{"1.4 MB", "1000 KB"}));
  EXPECT_EQ(out.issues[0].fix, "attach");
  EXPECT_NEAR(out.seconds, 34.94, 0.01);

  // Sizes that read alike get the decimals that tell them apart, at last their bytes.
  p.limitKB = 2048;
  // With the body emptied only bytes counts. 1521872 gives 2097252 on the link, 100 over the
  // limit, which shows at four decimals; 1521801 gives 2097155, 3 over, where four decimals still
  // read 2.0000 on both sides.
  const std::string body = std::exchange(d.body, "");
  for (auto [bytes, wire, limit] : {std::tuple(1521872, "2.0001 MB", "2.0000 MB"),
                                    std::tuple(1521801, "2097155 B", "2097152 B")}) {
    d.bytes = bytes;
    out = precheckDraft(p, "", d);
    ASSERT_EQ(codes(out), std::vector<std::string>{"pc.overLimit"});
    EXPECT_EQ(out.issues[0].args, (std::vector<std::string>{wire, limit}));
  }
  d.body = body;
  p.limitKB = 1000;

  // precheckDraft clamps bytes to 2^50, and wireSize clamps again once the 100000 of the body are
  // added.
  d.bytes = INT64_MAX;  // sizes sent by the page cannot overflow the sum
  EXPECT_EQ(precheckDraft(p, "", d).wire, 1542482872386683);  // 2^50 bytes at most
  d.bytes = -5;
  d.body.clear();
  // Negative bytes count as 0, which leaves the fixed 12288.
  EXPECT_EQ(precheckDraft(p, "", d).wire, 12288);
}

// Holds just the members savingsOf reads; the function takes its event container as a template
// parameter.
struct Ev {
  Time t;
  std::string kind;
  double min = 0;
  int64_t bytes = 0;
};

TEST(Savings, WeekStartsOnFridayShipsTime) {
  struct Case {
    const char* now;
    int tz;
    const char* want;
  };
  const Case cases[] = {
      {"2026-03-13T02:00:00Z", 360, "2026-03-13T00:00:00+06:00"},   // Friday 08:00 ship's time
      {"2026-03-12T10:00:00Z", 360, "2026-03-06T00:00:00+06:00"},   // Thursday: six days back
      {"2026-03-12T20:00:00Z", 360, "2026-03-13T00:00:00+06:00"},   // Thursday UTC, Friday aboard
      {"2026-03-13T02:00:00Z", -300, "2026-03-06T00:00:00-05:00"},  // still Thursday aboard
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.now);
    // The offset is part of the text, so the comparison covers the zone as well as the moment.
    EXPECT_EQ(formatRFC3339(weekStart(*parseRFC3339(c.now), c.tz)), c.want);
  }
}

TEST(Savings, SumsTheWeekAndAllEvents) {
  const std::map<std::string, double> actions = {{"reply", 3}, {"attachMail", 5}};
  const std::map<std::string, int> reports = {{"noon", 15}};
  Profile p = defaultProfile();
  p.tz = 360;
  p.tariffPerMB = 4.5;
  p.linkKbps = 400;
  const Time now = *parseRFC3339("2026-03-10T12:00:00Z");  // Tuesday; week from Fri 6 Mar

  Savings s = savingsOf(p, now, std::vector<Ev>{}, actions, reports);
  // Keys keep the order of to_json, the rates are sorted by std::map, and whole doubles print
  // without a fraction.
  EXPECT_EQ(jsonText(Json(s)),
            R"({"minutes":0,"bytes":0,"money":0,"airSec":0,"count":0,"byKind":{},)"
            R"("since":"2026-03-06T00:00:00+06:00","allMin":0,"allBytes":0,"cur":"USD",)"
            R"("rates":{"attachMail":5,"reply":3,"report.noon":15}})");

  // Midnight of 6 March at UTC+6 is 18:00 UTC on 5 March; the first two events lie one minute
  // before it and exactly on it.
  const std::vector<Ev> ev = {{*parseRFC3339("2026-03-05T17:59:00Z"), "reply", 3, 0},  // before
                              {*parseRFC3339("2026-03-05T18:00:00Z"), "reply", 3, 0},  // at start
                              {now, "attachMail", 5, 1048576}};
  s = savingsOf(p, now, ev, actions, reports);
  // The start itself belongs to the week, so two of the three events count: 3 + 5 = 8 minutes,
  // against 3 + 3 + 5 = 11 in all.
  EXPECT_EQ(s.count, 2);
  EXPECT_EQ(s.minutes, 8);
  EXPECT_EQ(s.bytes, 1048576);
  EXPECT_EQ(s.allMin, 11);
  EXPECT_EQ(s.allBytes, 1048576);
  EXPECT_EQ(s.money, 4.5);
  // 1048576 * 1.37 = 1436549.12, cut to whole bytes; wireSize's fixed 12288 is not added here.
  EXPECT_NEAR(s.airSec, 8.0 * 1436549 / 400000 * 1.15, 1e-9);
  EXPECT_EQ(s.byKind, (std::map<std::string, int>{{"attachMail", 1}, {"reply", 1}}));
}

TEST(Savings, StateFiguresUseTheBuiltinRates) {
  auto a = newBlankApp();
  a->profile = defaultProfile();
  // A default Time lies before the current week, so the event shows in allMin but not in count.
  a->stats = {{Time{}, "reply", 3, 0}};
  // As the routes' registration leaves the table (once per process, whichever test was first).
  addActionMinutes("autoForm", 12);
  addActionMinutes("prearrival", 40);
  const Savings s = savings(*a);
  // savingsOf puts "report." before the report types, which keeps the two tables apart in one map.
  EXPECT_EQ(s.rates.size(), 14u);  // seven actions and seven report types
  EXPECT_EQ(s.rates.at("autoForm"), 12);
  EXPECT_EQ(s.rates.at("report.noon"), 15);
  EXPECT_EQ(s.allMin, 3);
  EXPECT_EQ(s.count, 0);
}

}  // namespace
}  // namespace brinmar
