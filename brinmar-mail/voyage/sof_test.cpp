/*
 * Pins down how a statement of facts is repaired, stored, filled with suggestions and turned into
 * rows and header facts. The plain tests work on values alone, while those on SOFAppTest and
 * SOFBerthServer need application state, which they set up under App::mu. Functions that expect
 * the caller to hold that mutex are called inside the lock; sofSuggest and sofBerth take it
 * themselves, so their tests close the locked block first. Expected times are in UTC, whereas
 * report fields and mail texts carry port local time, here UTC+3.
 */
#include "voyage/sof.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "bridge/mail_state.h"
#include "core/clock.h"
#include "core/demo.h"
#include "core/routes_test_util.h"
#include "core/state.h"
#include "core/test_app.h"
#include "nav/nav.h"
#include "reports/report.h"

namespace brinmar {
namespace {

using std::chrono::hours;
using std::chrono::minutes;

// The literal must be valid RFC 3339, as the parsed result is dereferenced without a check.
Time T(const char* s) { return *parseRFC3339(s); }

// The operation is compared ignoring case: an empty one becomes "discharge" and an unknown one
// "other". The events then cover one repair each: c an unknown code and an untrimmed note, b an
// empty source and a leftover key, d a missing time.
TEST(SOFNormalize, RepairsOperationCodesAndOrder) {
  struct Case {
    const char* op;
    const char* want;
  };
  const Case ops[] = {{"Load", "load"},
                      {"", "discharge"},
                      {"DISCHARGE", "discharge"},
                      {"both", "both"},
                      {"bunkering", "other"}};
  for (const Case& c : ops) {
    SOF s;
    s.op = c.op;
    (void)s.normalize();
    EXPECT_EQ(s.op, c.want) << c.op;
  }

  SOF s;
  s.events = {
      {.id = "b", .code = "all_fast", .when = T("2026-03-05T10:00:00Z"), .src = "", .key = "k"},
      {.id = "a",
       .code = "first_line",
       .when = T("2026-03-05T10:00:00Z")},  // same minute: kept after
      {.id = "c", .code = "berthed", .when = T("2026-03-05T08:00:00Z"), .note = "  pier 4 "},
      {.id = "d", .code = "pob"},  // no time
  };
  const std::vector<SOFEvent> untimed = s.normalize();
  // The event without a time is handed back instead of being dropped silently, so three of the
  // four remain in the statement.
  ASSERT_EQ(untimed.size(), 1u);
  EXPECT_EQ(untimed[0].id, "d");
  ASSERT_EQ(s.events.size(), 3u);
  EXPECT_EQ(s.events[0].id, "c");
  EXPECT_EQ(s.events[0].code, "other");
  // The unknown code survives as the label, so the wording is not lost when the code turns into
  // "other".
  EXPECT_EQ(s.events[0].label, "berthed");
  EXPECT_EQ(s.events[0].note, "pier 4");
  // b and a share their time, so only a stable sort keeps b first as it was entered.
  EXPECT_EQ(s.events[1].id, "b");
  EXPECT_EQ(s.events[1].src, "manual");
  EXPECT_TRUE(s.events[1].key.empty());
  EXPECT_EQ(s.events[2].id, "a");
}

// The exact text is compared because member order and omissions are part of the stored format. An
// empty "portCall" is still written, whereas empty members such as berth, cargo and remarks are
// left out. Reading the text and writing it again must give the same bytes.
TEST(SOFJson, WritesMembersInOrderAndLeavesEmptyOnesOut) {
  SOF s{.id = "s1", .port = "Novo", .op = "load", .unit = "MT", .tz = 180};
  s.events.push_back({.id = "e1", .code = "pob", .when = T("2026-03-05T10:00:00Z")});
  s.created = s.updated = T("2026-03-05T10:00:00Z");
  const std::string want =
      R"({"id":"s1","portCall":"","port":"Novo","op":"load","unit":"MT","tz":180,"events":[)"
      R"({"id":"e1","code":"pob","when":"2026-03-05T10:00:00Z","src":"manual"}],)"
      R"("created":"2026-03-05T10:00:00Z","updated":"2026-03-05T10:00:00Z"})";
  EXPECT_EQ(Json(s).dump(), want);
  EXPECT_EQ(Json(Json::parse(want).get<SOF>()).dump(), want);
  // An old record without an operation reads as one to repair.
  EXPECT_EQ(Json::parse(R"({"id":"x","events":[]})").get<SOF>().op, "");
}

// Leading words such as "Alongside" and "To" are cut off the phrase, a bare "The Terminal" names
// no berth, and the lower-case "berth 5" is not taken for one.
TEST(BerthFromNotes, FirstBerthPhraseWithoutLeadingWords) {
  struct Case {
    const char* notes;
    const char* want;
  };
  const Case cases[] = {
      {"Vessel to proceed Alongside Coal Terminal Berth 306 on arrival", "Coal Terminal Berth 306"},
      {"To Berth 5", "Berth 5"},
      {"The Terminal", ""},
      {"berth 5 expected", ""},
      {"Eastern Anchorage, then Jurong Wharf No. 3A for discharge", "Jurong Wharf No. 3A"},
  };
  for (const Case& c : cases) EXPECT_EQ(berthFromNotes(c.notes), c.want) << c.notes;

  const PortCall call{.id = "c", .port = "Novo", .notes = "To Berth 5"};
  // The module's berth counts when its port is the call's, trimmed and ignoring case. Another port
  // or an empty module berth falls back to the notes, and without a call there is no berth at all.
  EXPECT_EQ(sofBerthOf(&call, " novo ", "Grain Pier 2"), "Grain Pier 2");
  EXPECT_EQ(sofBerthOf(&call, "Other", "Grain Pier 2"), "Berth 5");
  EXPECT_EQ(sofBerthOf(&call, "Novo", ""), "Berth 5");
  EXPECT_EQ(sofBerthOf(nullptr, "Novo", "Grain Pier 2"), "");
}

// The mail is received at 10:00 UTC, which is 13:00 in the port, so a stated local time up to
// 13:00 lies in the past and a later one in the future.
TEST(SOFMailFacts, TimeOnTheLineWithinFiftyBytes) {
  const Time recv = T("2026-03-05T10:00:00Z");
  const auto one = [&](const char* text) {
    const auto hs = sofMailFacts(text, recv, 180);
    std::string out;
    for (const sofHit& h : hs)
      out += h.code + " " + formatRFC3339(h.when.toUTC()) + " " + h.why + ";";
    return out;
  };
  // 12:30 local less 180 minutes is 09:30 UTC, before the receipt, so the stated time is used.
  EXPECT_EQ(one("Dear Master, NOR accepted at 12:30 LT."),
            "nor_accepted 2026-03-05T09:30:00Z mail:time;");
  // 15:30 local would be 12:30 UTC, after the mail arrived; an accepted notice cannot lie ahead,
  // so the receipt time stands in and the reason becomes "mail:recv".
  EXPECT_EQ(one("NOR accepted at 15:30 LT"), "nor_accepted 2026-03-05T10:00:00Z mail:recv;");
  // A time on the following line does not belong to the phrase, so the receipt time is used again.
  EXPECT_EQ(one("NOR accepted\n12:30 LT"), "nor_accepted 2026-03-05T10:00:00Z mail:recv;");
  // Hits come grouped by code, not in text order: the Russian phrase for free pratique stands last
  // in the text but is listed before the pilot. Both free pratique hits are returned.
  EXPECT_EQ(one("Free pratique granted. Pilot boarded. Свободная практика получена"),
            "free_pratique 2026-03-05T10:00:00Z mail:recv;free_pratique 2026-03-05T10:00:00Z "
            "mail:recv;pob 2026-03-05T10:00:00Z mail:recv;");
}

// The profile is at UTC+1 and the port at UTC+3, so a result shows which zone was used. The first
// charterer group has no name, which makes the tests prove that it is passed over for "Grain
// Charter".
class SOFAppTest : public FreshAppTest {
 protected:
  void SetUp() override {
    FreshAppTest::SetUp();
    setClock(T("2026-03-10T12:00:00Z"));
    std::lock_guard lock(a->mu);
    a->profile.tz = 60;
    a->profile.groups = {Group{.id = "g-agt",
                               .kind = "agent",
                               .name = "Novo Agency",
                               .emails = {"ops@novo-agency.example"}},
                         Group{.id = "g-c0", .kind = "charterer"},
                         Group{.id = "g-c1", .kind = "charterer", .name = "Grain Charter"}};
    reportsOf(*a).ports = {PortCall{.id = "pc1",
                                    .port = "Novo",
                                    .tz = 180,
                                    .agent = "g-agt",
                                    .ata = T("2026-03-05T10:00:00Z"),
                                    .atd = T("2026-03-08T10:00:00Z"),
                                    .status = "departed"}};
  }
  // Port and zone are overwritten whatever `f` holds, so each report matches the call at Novo. The
  // id comes from the type, so two reports of one type would share an id.
  Report report(const char* type, const char* when, std::map<std::string, std::string> f) {
    f["port"] = "Novo";
    f["tz"] = "180";
    return Report{.id = std::string("r-") + type, .type = type, .when = T(when), .fields = f};
  }
  // Joining the keys in order lets one comparison check the content, number and order of the
  // suggestions.
  std::string keys(const std::vector<SOFEvent>& v) {
    std::string out;
    for (const SOFEvent& e : v) out += e.key + " ";
    return out;
  }
};

TEST_F(SOFAppTest, NewStatementAndItsWindow) {
  std::lock_guard lock(a->mu);
  reportsOf(*a).reports = {
      report("departure", "2026-03-08T10:00:00Z", {{"cargo", "In ballast"}, {"voy", "7"}}),
      report("noon", "2026-03-09T09:00:00Z", {{"voy", "8"}})};
  SOF s = newSOF(*a, &reportsOf(*a).ports[0]);
  EXPECT_EQ(s.portCall, "pc1");
  EXPECT_EQ(s.port, "Novo");
  EXPECT_EQ(s.tz, 180);
  EXPECT_EQ(s.agent, "Novo Agency");
  EXPECT_EQ(s.charterer, "Grain Charter");
  // The noon report is later than the departure report, so its voyage number is the one taken.
  EXPECT_EQ(s.voy, "8");
  EXPECT_EQ(s.op, "load");  // departed from this port
  EXPECT_EQ(s.cargo, "");   // in ballast
  EXPECT_EQ(s.unit, "MT");
  reportsOf(*a).reports[0].fields["cargo"] = "Wheat";
  reportsOf(*a).reports[0].fields["cargoQty"] = " 30000 ";
  s = newSOF(*a, &reportsOf(*a).ports[0]);
  EXPECT_EQ(s.cargo + "/" + s.qty, "Wheat/30000");

  const SOF none = newSOF(*a, nullptr);
  // Without a call the port and call id stay empty, the operation keeps its default and the zone
  // is the profile's 60 minutes.
  EXPECT_EQ(none.op + none.port + none.portCall + std::to_string(none.tz), "discharge60");

  const auto win = [&](const SOF& x) {
    const auto [f, t] = sofWindow(*a, x);
    return formatRFC3339(f) + " " + formatRFC3339(t);
  };
  EXPECT_EQ(win(none), "2026-03-06T00:00:00Z 2026-03-10T12:00:00Z");  // now - 108 h, now
  // From 36 h before the arrival to 12 h after the departure.
  EXPECT_EQ(win(s), "2026-03-03T22:00:00Z 2026-03-08T22:00:00Z");
  // Twelve hours after this departure would be 22:00 on the 10th, but the clock stands at 12:00,
  // which caps the window.
  reportsOf(*a).ports[0].atd = T("2026-03-10T10:00:00Z");
  reportsOf(*a).reports.clear();
  EXPECT_EQ(win(s), "2026-03-03T22:00:00Z 2026-03-10T12:00:00Z");  // never past now
}

// The arrival report offers end of sea passage at 10:00 UTC and all fast at 16:00 local, which is
// 13:00 UTC. An event of the same code less than two hours away hides a suggestion. The anchor
// report gives nothing because its status is drifting, and the notice of readiness is dismissed by
// its key.
TEST_F(SOFAppTest, SuggestionsFromReportsKeepTheTwoHourRuleAndDismissals) {
  {
    std::lock_guard lock(a->mu);
    reportsOf(*a).reports = {
        report("arrival", "2026-03-05T10:00:00Z", {{"afDate", "2026-03-05"}, {"afTime", "16:00"}}),
        report("anchor", "2026-03-05T08:00:00Z",
               {{"status", "drifting"}, {"anchDate", "2026-03-05"}, {"anchTime", "11:00"}}),
        report("nor", "2026-03-05T11:00:00Z", {}),
    };
  }
  SOF s{.portCall = "pc1", .port = "Novo", .tz = 180};
  s.events = {{.code = "eosp", .when = T("2026-03-05T12:00:00Z")},       // exactly 2 h: offered
              {.code = "all_fast", .when = T("2026-03-05T14:59:00Z")}};  // 1 h 59 min: not
  s.dismissed = {"report:nor_tendered:202603051100"};
  const std::vector<SOFEvent> got = sofSuggest(*a, s);
  // A key is built from the source, the code and the UTC minute, the same form in which dismissals
  // are stored.
  ASSERT_EQ(keys(got), "report:eosp:202603051000 ");
  EXPECT_EQ(got[0].src, "report");
  EXPECT_EQ(got[0].ref, "r-arrival");
  EXPECT_EQ(got[0].why, "report:arrival");
}

// The position never changes in this track, so the stops are told by speed alone. The block also
// releases both mutexes, as sofSuggest needs App::mu and the position service's lock itself.
TEST_F(SOFAppTest, SuggestionsFromStopsAndMail) {
  {
    std::lock_guard lock(a->mu);
    gpsSvc& g = *navd(*a)->gps;
    std::lock_guard glock(g.mu);
    g.log.clear();
    // Every 10 min from 03-05 06:00: stopped 12:00-18:00 (anchor) and 03-06 06:00 to 03-07 06:00.
    for (Time t = T("2026-03-05T06:00:00Z"); t <= T("2026-03-08T06:00:00Z");
         t = t.add(minutes(10))) {
      const bool stop = (t >= T("2026-03-05T12:00:00Z") && t <= T("2026-03-05T18:00:00Z")) ||
                        (t >= T("2026-03-06T06:00:00Z") && t <= T("2026-03-07T06:00:00Z"));
      g.log.push_back({.t = t, .lat = 10, .lon = 20, .sog = stop ? 0.1 : 11});
    }
    mailOf(*a).files = {MailItem{.id = "m1",
                                 .folder = "file",
                                 .subject = "Novo: NOR",
                                 .senderAddr = "ops@novo-agency.example",
                                 .received = T("2026-03-06T07:00:00Z"),
                                 .body = "Dear Master,\nNOR accepted at 09:45 LT.\n"}};
  }
  SOF s{.portCall = "pc1", .port = "Novo", .tz = 180};
  // Each stop edge lies midway between two samples: the last moving one at 11:50 and the first
  // slow one at 12:00 give 11:55. The mail's 09:45 local is 06:45 UTC and sorts between the
  // position events.
  EXPECT_EQ(keys(sofSuggest(*a, s)),
            "gps:anch_dropped:202603051155 gps:anch_aweigh:202603051805 "
            "gps:all_fast:202603060555 mail:nor_accepted:202603060645 "
            "gps:last_line:202603070605 ");
  // An all-fast event 10 min after the first stop's start hides it (all fast is an alternative).
  s.events = {{.code = "all_fast", .when = T("2026-03-05T12:05:00Z")}};
  // The second stop's all fast remains, since it lies 17 h 50 min from the recorded one, far
  // beyond two hours.
  EXPECT_EQ(keys(sofSuggest(*a, s)),
            "gps:anch_aweigh:202603051805 gps:all_fast:202603060555 "
            "mail:nor_accepted:202603060645 gps:last_line:202603070605 ");
}

// From 16:15 on the 21st to 01:12 on the 23rd is 1 d 8 h 57 min. Loading is completed an hour
// before it commences here, so that pair gives no row instead of a negative duration.
TEST(SOFSummary, RowsThatApplyAndTheirRowsText) {
  SOF s{.tz = 120};
  const auto ev = [](const char* code, const char* when, std::string label = "") {
    return SOFEvent{.code = code, .label = std::move(label), .when = T(when)};
  };
  s.events = {
      ev("nor_tendered", "2026-02-21T16:15:00Z"), ev("comm_load", "2026-02-23T04:00:00Z"),
      ev("all_fast", "2026-02-23T01:12:00Z"),     ev("compl_load", "2026-02-23T03:00:00Z"),
      ev("other", "2026-02-23T23:30:00Z"),        ev("other", "2026-02-23T23:31:00Z", "Bunkers")};
  const auto sum = sofSummary(s);
  ASSERT_EQ(sum.size(), 1u);  // completion before commencement, no EOSP/COSP
  EXPECT_EQ(sum[0].first + ": " + sum[0].second, "NOR tendered to all fast: 1 d 08 h 57 min");
  const auto rows = sofRows(s);
  EXPECT_EQ(fmt::format("{}", fmt::join(rows[0], "|")),
            "21 FEB 2026|1815|1615 (21 FEB)|Notice of Readiness tendered|");
  // 23:30 UTC plus 120 minutes falls on the next local day, so the row shows the 24th while the
  // UTC column names the 23rd. An event without a label takes the catalogue's wording.
  EXPECT_EQ(fmt::format("{}", fmt::join(rows[4], "|")), "24 FEB 2026|0130|2330 (23 FEB)|Other|");
  EXPECT_EQ(rows[5][3], "Bunkers");
  // The 29 seconds do not add a minute.
  EXPECT_EQ(sofDuration(minutes(90) + std::chrono::seconds(29)), "1 h 30 min");
}

// seedDemo runs in its own locked block. The lock is then taken again for the remaining checks,
// because s points into the stored list.
TEST_F(SOFAppTest, DemoStatement) {
  {
    std::lock_guard lock(a->mu);
    ASSERT_TRUE(seedDemo(*a));
  }
  std::lock_guard lock(a->mu);
  const SOF* s = sofByID(*a, "sof-rbay");
  ASSERT_TRUE(s);
  EXPECT_EQ(s, sofForPort(*a, "pc-rbay"));
  EXPECT_EQ(s->op, "load");
  EXPECT_EQ(s->berth, "Berth 306, Coal Terminal");
  EXPECT_EQ(s->cargo, "Steam coal in bulk");
  EXPECT_EQ(s->qty, "64500");
  EXPECT_EQ(s->agent, "uMhlathuze Port Services");
  EXPECT_EQ(s->charterer, "Corvina Chartering");
  ASSERT_EQ(s->events.size(), 19u);
  EXPECT_EQ(formatRFC3339(s->events[0].when), "2026-02-21T15:30:00Z");
  EXPECT_EQ(s->remarks, "Weather: fine. Loading stopped due to rain as per terminal.");
  const auto sum = sofSummary(*s);
  ASSERT_EQ(sum.size(), 2u);
  EXPECT_EQ(sum[0].second, "1 d 08 h 57 min");
  EXPECT_EQ(sum[1].second, "1 d 06 h 48 min");
  // Stored, and read back the same from sof.json.
  std::vector<Json> stored;
  loadJSON("sof.json", stored);
  ASSERT_EQ(stored.size(), 1u);
  // Comparing the dumps covers every member that is written, without naming each one.
  EXPECT_EQ(stored[0].dump(), Json(*s).dump());
}

// The facts are checked by index, so a reordered or added entry in sofHeadKV shows up here. The
// cases cover a plain number, one with grouping and trailing zeros, wording that is no number, and
// an empty quantity, which gets no unit.
TEST(SOFExport, HeaderFactsQuantityOperationAndMaster) {
  struct Case {
    const char* qty;
    const char* unit;
    const char* op;
    const char* wantQty;
    const char* wantOp;
  };
  const Case cases[] = {
      {"64500", "MT", "load", "64,500 MT", "Loading"},
      {"1,234.500", "m3", "discharge", "1,234.5 m\u00B3", "Discharging"},
      {"about 5000", "", "both", "about 5000 MT", "Loading / discharging"},
      {"", "MT", "bunkers", "\u2014", "Other"},
  };
  Profile p;
  p.vessel = "Blue Heron";
  p.callSign = "9hxy7";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.qty);
    const SOF s{.port = "Novo", .op = c.op, .qty = c.qty, .unit = c.unit, .tz = 330};
    const auto [left, right] = sofHeadKV(p, s);
    ASSERT_EQ(left.size(), 6u);
    ASSERT_EQ(right.size(), 8u);
    EXPECT_EQ(right[4].second, c.wantQty);
    EXPECT_EQ(right[2].second, c.wantOp);
    EXPECT_EQ(left[0].second, "MV BLUE HERON");
    EXPECT_EQ(left[3].second, "9HXY7");
    EXPECT_EQ(left[4].second, "\u2014");  // no Master
    EXPECT_EQ(right[0].second, "NOVO");
    EXPECT_EQ(right[7].second, "Local time UTC+5:30");
  }
}

class SOFBerthServer : public RouteTest {};

TEST_F(SOFBerthServer, WithoutTheDocumentsModuleTheNotesGiveTheBerth) {
  {
    std::lock_guard lock(app->mu);
    reportsOf(*app).ports = {PortCall{.id = "pc1", .port = "Novo", .notes = "To Berth 5"}};
  }
  // Confirms the precondition: with no documents module there is no "voyage.berth" to prefer, so
  // the berth can only come from the notes.
  ASSERT_FALSE(s->docs);
  EXPECT_EQ(sofBerth(*s, "pc1"), "Berth 5");  // takes App::mu itself
  // An unknown call id gives an empty berth, not an error.
  EXPECT_EQ(sofBerth(*s, "nope"), "");
}

}  // namespace
}  // namespace brinmar
