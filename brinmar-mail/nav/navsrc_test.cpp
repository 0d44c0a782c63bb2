/*
 * Checks the position log's guarded adds and deletes, the list of position sources built from it,
 * and the record interpolated at an instant. The fixture tests plant a log straight into the
 * receiver's service, call the function under test, then read back the log, the status or the
 * saved file. Their times are mostly offsets from one T taken in SetUp, so a limit such as 120
 * seconds can be hit exactly. The sources tests add reports, a route or a live fix to the same app
 * state, while the last test needs no app and works on a plain vector.
 */
#include "nav/navsrc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include "core/test_app.h"
#include "nav/navdr.h"
#include "platform/files.h"
#include "reports/report.h"

namespace brinmar {
namespace {

using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;

class CheckedAdd : public FreshAppTest {
 protected:
  void SetUp() override {
    FreshAppTest::SetUp();
    // The app's navigation state owns the service, so this bare pointer is good only as long as
    // the app is.
    g = navd(*a)->gps.get();
    T = now();
  }
  // Swaps the log in memory under the service's lock, past the checks of AddChecked and without
  // writing poslog.json. A file that turns up after a test has removed it therefore comes from the
  // call under test.
  void logged(std::vector<PosRec> recs) {
    std::lock_guard lock(g->mu);
    g->log = std::move(recs);
  }
  // Two zero times set no bounds, so the whole log comes back.
  std::vector<PosRec> log() { return g->Log(Time{}, Time{}); }
  std::string logFile() {
    auto t = readFile((dir.path() / "data" / "poslog.json").string());
    return t ? *t : "";
  }
  gpsSvc* g = nullptr;
  Time T;
};

// The refused offers come first, so each is judged against the single planted record at T minus 1
// h. The duplicate window is open at its end: 119 s either side is refused and 120 s passes. The
// future limit is closed: exactly 10 minutes ahead passes and one second more does not.
TEST_F(CheckedAdd, RefusesOutOfRangeFutureAndDuplicates) {
  logged({{.t = T.add(-hours(1)), .lat = 1, .lon = 1, .src = "sim"}});
  const struct {
    const char* what;
    PosRec rec;
    const char* reason;
  } cases[] = {
      {"119 s after", {.t = T.add(-hours(1) + seconds(119)), .lat = 1, .lon = 1}, "dup"},
      {"119 s before", {.t = T.add(-hours(1) - seconds(119)), .lat = 1, .lon = 1}, "dup"},
      {"no time", {.lat = 1, .lon = 1}, "range"},
      {"latitude 90.1", {.t = T, .lat = 90.1}, "range"},
      {"NaN", {.t = T, .lat = std::nan(""), .lon = 1}, "range"},
      {"10 min 1 s ahead", {.t = T.add(minutes(10) + seconds(1)), .lat = 1, .lon = 1}, "future"},
      {"120 s after", {.t = T.add(-hours(1) + seconds(120)), .lat = 1, .lon = 1}, ""},
      {"10 min ahead", {.t = T.add(minutes(10)), .lat = 1, .lon = 1}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const AddResult r = g->AddChecked(false, c.rec);
    EXPECT_EQ(r.reason, c.reason);
    EXPECT_EQ(r.added, std::string(c.reason).empty());
  }
  // The planted record and the two accepted cases.
  EXPECT_EQ(log().size(), 3u);

  // A fraction of a second is cut before the duplicate test.
  const Time noon = *parseRFC3339("2026-05-07T12:00:00Z");
  AddResult r = g->AddChecked(false, {.t = noon.add(milliseconds(900)), .lat = 1, .lon = 1});
  EXPECT_TRUE(r.added);
  EXPECT_EQ(formatRFC3339(r.rec.t), "2026-05-07T12:00:00Z");
  // 119.999 s is cut to 119 s and falls inside the window; rounding up would give 120 s and let
  // the record in.
  r = g->AddChecked(false, {.t = noon.add(seconds(119) + milliseconds(999)), .lat = 1, .lon = 1});
  EXPECT_EQ(r.reason, "dup");
  EXPECT_EQ(formatRFC3339(r.rec.t), "2026-05-07T12:01:59Z");

  // With an empty log there is no neighbour to measure a jump from, so this tests the range limits
  // alone: 90 and -180 are themselves allowed.
  logged({});
  EXPECT_TRUE(g->AddChecked(false, {.t = T, .lat = 90, .lon = -180}).added);
}

// The planted records are 10 NM apart on the equator. The offer between them lies 100 NM north of
// the first after 30 minutes, which would take 200 knots.
TEST_F(CheckedAdd, JumpsAreListedThenForced) {
  logged({{.t = T.add(-hours(2)), .lat = 0, .lon = 0, .sog = 10},
          {.t = T.add(-hours(1)), .lat = 0, .lon = 1.0 / 6}});
  // 100 NM in 30 minutes after the first record.
  const PosRec far{
      .t = T.add(-minutes(90)), .lat = 100.0 / 60, .lon = 0, .src = "peer", .via = "PC2"};
  AddResult r = g->AddChecked(false, far);
  EXPECT_FALSE(r.added);
  EXPECT_EQ(r.reason, "jump");
  ASSERT_TRUE(r.jump);
  EXPECT_EQ(r.jump->src, "peer:PC2");
  EXPECT_EQ(r.jump->lat, far.lat);
  EXPECT_EQ(g->Status().jumps.size(), 1u);
  // The first 34 characters pin the order of the JSON keys: added, reason, then jump.
  EXPECT_EQ(Json(r).dump().substr(0, 34), R"({"added":false,"reason":"jump","ju)");

  // Before every record, the jump is found against the later one and points at the offer.
  r = g->AddChecked(false, {.t = T.add(-hours(3)), .lat = 5, .lon = 5});
  ASSERT_TRUE(r.jump);
  EXPECT_EQ(r.jump->lat, 5);
  EXPECT_EQ(r.jump->at, T.add(-hours(3)));

  r = g->AddChecked(true, far);
  EXPECT_TRUE(r.added);
  EXPECT_FALSE(r.jump);
  EXPECT_FALSE(Json(r).contains("jump"));
  // Still the two refused offers; the forced add leaves the count as it was.
  EXPECT_EQ(g->Status().jumps.size(), 2u);
  EXPECT_EQ(g->AddChecked(true, far).reason, "dup");  // force lifts only the jump

  // The list already holds two entries and 25 more offers follow, yet it stops at 20. The 3-minute
  // spacing keeps the offers clear of the 120 s duplicate window, and the swing between 9 north
  // and 9 south puts neighbours 1080 NM apart.
  for (int i = 0; i < 25; ++i)
    (void)g->AddChecked(false,
                        {.t = T.add(-hours(10) + minutes(3 * i)), .lat = i % 2 ? 9.0 : -9.0});
  EXPECT_EQ(g->Status().jumps.size(), 20u);
}

TEST_F(CheckedAdd, BatchWritesOnceAndAFullLogRefusesAnOlderRecord) {
  logged({{.t = T.add(-hours(1)), .lat = 1, .lon = 1}});
  // Removing a file that is not there is no error, so this works whether or not one was written
  // before.
  std::filesystem::remove(dir.path() / "data" / "poslog.json");
  auto rs = g->AddBatch({{.t = T.add(-hours(1)), .lat = 1, .lon = 1},
                         {.t = T.add(-minutes(30)), .lat = 1, .lon = 1, .src = "mail"},
                         {.t = T.add(hours(1)), .lat = 1, .lon = 1}});
  ASSERT_EQ(rs.size(), 3u);
  EXPECT_EQ(rs[0].reason, "dup");
  EXPECT_TRUE(rs[1].added);
  EXPECT_EQ(rs[2].reason, "future");
  EXPECT_NE(logFile().find("\"mail\""), std::string::npos);
  // With the file gone again, a batch that adds nothing must not bring it back.
  std::filesystem::remove(dir.path() / "data" / "poslog.json");
  rs = g->AddBatch({{.t = T.add(-hours(1)), .lat = 1, .lon = 1}});
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "data" / "poslog.json"));

  // Fills the log to its cap of 20,000 records, 3 minutes apart, the last at T minus 3 minutes. A
  // record older than the front is then refused as "old", while a newer one is taken and pushes
  // the front out.
  std::vector<PosRec> full;
  for (int i = 0; i < 20000; ++i)
    full.push_back({.t = T.add(-minutes(20000 * 3) + minutes(3 * i)), .lat = 1, .lon = 1});
  logged(full);
  AddResult r = g->AddChecked(false, {.t = full.front().t.add(-hours(1)), .lat = 1, .lon = 1});
  EXPECT_FALSE(r.added);
  EXPECT_EQ(r.reason, "old");
  EXPECT_EQ(log().front().t, full.front().t);
  r = g->AddChecked(false, {.t = T.add(minutes(1)), .lat = 1, .lon = 1});
  EXPECT_TRUE(r.added);
  const auto after = log();
  EXPECT_EQ(after.size(), 20000u);
  EXPECT_EQ(after.front().t, full[1].t);

  // In a batch the cap drops as it goes: after a newer record has pushed full[1] out, one
  // between full[1] and full[2] is older than all of the log.
  rs = g->AddBatch({{.t = T.add(minutes(5)), .lat = 1, .lon = 1},
                    {.t = full[1].t.add(seconds(60)), .lat = 1, .lon = 1},
                    {.t = T.add(minutes(9)), .lat = 1, .lon = 1}});
  // The second offer is 60 s after full[1] and so exactly 120 s before full[2], just outside the
  // duplicate window. That is why its reason is "old" and not "dup".
  EXPECT_TRUE(rs[0].added);
  EXPECT_EQ(rs[1].reason, "old");
  EXPECT_TRUE(rs[2].added);
  const auto batched = log();
  EXPECT_EQ(batched.size(), 20000u);
  // The single add dropped full[0]; the two accepted offers of the batch dropped full[1] and
  // full[2].
  EXPECT_EQ(batched.front().t, full[3].t);
  EXPECT_EQ(batched.back().t, T.add(minutes(9)));
}

// Records with an empty source or "usb" stay even when their time or source is named, and a call
// that removes nothing writes no file. The last call removes three: the manual record by its time
// and two mail records by their source.
TEST_F(CheckedAdd, DeleteRecsKeepsTheReceiversRecords) {
  const Time t1 = T.add(-hours(3)), t2 = T.add(-hours(2));
  logged({{.t = t1, .src = ""},
          {.t = t2, .src = "manual"},
          {.t = T.add(-hours(1)), .src = "mail"},
          {.t = T.add(-minutes(30)), .src = "usb"},
          {.t = T.add(-minutes(20)), .src = "mail"}});
  std::filesystem::remove(dir.path() / "data" / "poslog.json");
  EXPECT_EQ(g->DeleteRecs({t1}, ""), 0);
  EXPECT_EQ(g->DeleteRecs({}, "usb"), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "data" / "poslog.json"));
  EXPECT_EQ(g->DeleteRecs({t2}, "mail"), 3);
  ASSERT_EQ(log().size(), 2u);
  EXPECT_EQ(log()[1].src, "usb");
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "data" / "poslog.json"));
}

class Sources : public CheckedAdd {
 protected:
  // Returns the chosen row, or null when there is none, and fails the test if a second row is
  // chosen. The pointer leads into `rows` and ends with that vector.
  const PosSource* chosen(const std::vector<PosSource>& rows) {
    const PosSource* c = nullptr;
    for (const PosSource& r : rows)
      if (r.chosen) {
        EXPECT_EQ(c, nullptr);
        c = &r;
      }
    return c;
  }
  // A live fix from the receiver, as a fresh RMC line gives it.
  void liveFix(double lat, double lon) {
    std::lock_guard lock(g->mu);
    g->acc->fix = NavFix{.havePos = true, .lat = lat, .lon = lon, .posTime = T};
    // posTime carries the test's T, but the arrival times come from the system clock at the call,
    // so the fix counts as just received.
    g->acc->fix.posAt = Time::fromSys(std::chrono::system_clock::now());
    g->lastLine = g->acc->fix.posAt;
  }
};

// Rows run from the newest tag to the oldest with the report last, although the report's time T is
// the newest here. The choice ignores that order: usb wins at 2 hours old because its source ranks
// higher and it is not yet stale.
TEST_F(Sources, RanksLiveThenSourceThenTime) {
  logged({{.t = T.add(-hours(2)), .lat = 1, .lon = 1, .src = "usb"},
          {.t = T.add(-minutes(30)), .lat = 3, .lon = 3, .src = "peer", .via = "A"},
          {.t = T.add(-minutes(10)), .lat = 4, .lon = 4, .src = "peer", .via = "B"},
          {.t = T.add(-minutes(5)), .lat = 2, .lon = 2, .src = "manual", .note = "typed"}});
  reportsOf(*a).reports = {
      {.id = "n",
       .type = "noon",
       .when = T,
       .fields = {{"latD", "5"}, {"lonD", "5"}, {"latH", "N"}, {"lonH", "E"}}}};
  auto rows = posSources(*a);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].tag, "manual");
  EXPECT_EQ(rows[1].tag, "peer:B");
  EXPECT_EQ(rows[1].kind, "peer");
  EXPECT_EQ(rows[4].kind, "report");
  EXPECT_EQ(rows[4].note, "NOON REPORT");
  ASSERT_TRUE(chosen(rows));
  EXPECT_EQ(chosen(rows)->kind, "usb");
  EXPECT_EQ(rows[3].ageSec, 7200);

  // Between two peers the newer wins.
  logged({{.t = T.add(-minutes(30)), .lat = 3, .lon = 3, .src = "peer", .via = "A"},
          {.t = T.add(-minutes(10)), .lat = 4, .lon = 4, .src = "peer", .via = "B"}});
  EXPECT_EQ(chosen(posSources(*a))->tag, "peer:B");

  liveFix(6, 6);
  logged({{.t = T.add(-minutes(1)), .lat = 2, .lon = 2, .src = "manual"}});
  rows = posSources(*a);
  EXPECT_TRUE(rows[0].live);
  EXPECT_EQ(rows[0].kind, "gps");
  EXPECT_TRUE(rows[0].chosen);
  EXPECT_EQ(Json(rows[0]).value("live", false), true);
  EXPECT_FALSE(Json(rows[1]).contains("live"));
}

// The manual record is 4 hours old, past the default limit of 3. The report is fresh but is not
// chosen itself; it is the start for dead reckoning. One hour at 10 knots up the meridian gives 1
// + 10/60 degrees, whereas starting from the manual record would give 1 + 40/60.
TEST_F(Sources, DeadReckonsWhenNothingIsFresh) {
  Route r{.speed = 10, .wps = {{0, 0}, {5, 0}}};
  r.finish();
  navd(*a)->route = r;
  logged({{.t = T.add(-hours(4)), .lat = 1, .lon = 0, .src = "manual"}});
  reportsOf(*a).reports = {
      {.id = "n",
       .type = "noon",
       .when = T.add(-hours(1)),
       .fields = {{"latD", "1"}, {"lonD", "0"}, {"latH", "N"}, {"lonH", "E"}}}};
  auto rows = posSources(*a);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_TRUE(rows[0].stale);
  EXPECT_FALSE(rows[1].stale);
  EXPECT_FALSE(rows[1].chosen);
  EXPECT_EQ(rows[2].kind, "dr");
  EXPECT_TRUE(rows[2].chosen);
  EXPECT_EQ(rows[2].note, "report");
  EXPECT_NEAR(rows[2].lat, 1 + 10 / 60.0, 2e-3);
  EXPECT_EQ(rows[2].sog, 10);
  EXPECT_TRUE(Json(rows[2]).contains("dr"));

  // Without a route there is nothing to reckon along, so no row is chosen.
  navd(*a)->route.reset();
  EXPECT_EQ(chosen(posSources(*a)), nullptr);
}

// Of 15 peers one minute apart the newest 12 stay, P14 down to P3.
TEST_F(Sources, TwelveTagsAtMost) {
  std::vector<PosRec> recs;
  for (int i = 0; i < 15; ++i)
    recs.push_back({.t = T.add(-minutes(60 - i)), .src = "peer", .via = "P" + std::to_string(i)});
  logged(recs);
  auto rows = posSources(*a);
  ASSERT_EQ(rows.size(), 12u);
  EXPECT_EQ(rows[0].tag, "peer:P14");
  EXPECT_EQ(rows[11].tag, "peer:P3");
}

// The two records straddle the 180th meridian, 2 degrees apart the short way. Halfway is 180, and
// three quarters is 180.5, written as -179.5. Speed is not interpolated: at 45 minutes the nearer
// record's 12 is taken as it stands.
TEST(PosAtRec, NearestRecordAtTheInterpolatedPosition) {
  const Time t0 = *parseRFC3339("2026-01-01T10:00:00Z");
  const std::vector<PosRec> log = {
      {.t = t0, .lat = 0, .lon = 179, .sog = 10, .src = "peer", .via = "A"},
      {.t = t0.add(hours(1)), .lat = 1, .lon = -179, .sog = 12, .src = "mail"}};
  auto r = posAtRec(log, t0.add(minutes(30)), hours(2));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->src, "peer");  // a tie goes to the earlier
  EXPECT_EQ(r->lon, 180);
  EXPECT_EQ(r->t, t0.add(minutes(30)));
  r = posAtRec(log, t0.add(minutes(45)), hours(2));
  EXPECT_EQ(r->src, "mail");
  EXPECT_NEAR(r->lon, -179.5, 1e-9);
  EXPECT_EQ(r->sog, 12);
  // Five hours is 4 hours past the last record, more than the 1 hour allowed.
  EXPECT_FALSE(posAtRec(log, t0.add(hours(5)), hours(1)));
}

}  // namespace
}  // namespace brinmar
