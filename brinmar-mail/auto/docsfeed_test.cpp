#include "auto/docsfeed.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "auto/autoset.h"
#include "core/clock.h"
#include "core/demo.h"
#include "core/store.h"
#include "core/test_app.h"
#include "engine/engine.h"
#include "nav/nav.h"
#include "platform/files.h"
#include "platform/test_log.h"
#include "reports/report.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;

Time at(const char* rfc) { return *parseRFC3339(rfc); }

class DocsFeed : public FreshAppTest {
 protected:
  void SetUp() override {
    FreshAppTest::SetUp();
    setClock(at("2025-03-03T12:00:00Z"));
    a->profile.tz = 0;
  }
  PortCall& call(const char* eta, const char* status = "planned") {
    PortCall p{.id = "c1", .port = "Rotterdam", .tz = 60, .eta = at(eta), .status = status};
    p.created = at("2025-03-01T08:00:00Z");
    return reportsOf(*a).ports.emplace_back(std::move(p));
  }
  Report& report(const char* type, const char* when, std::map<std::string, std::string> f) {
    Report r{.id = when, .type = type, .created = at(when), .when = at(when), .fields = f};
    return reportsOf(*a).reports.emplace_back(std::move(r));
  }
  std::vector<FuelDay>& fuelLog() { return fuelOf(*a).days; }
  std::string path() const { return dataDir() + "/docsfeed.json"; }
};

TEST_F(DocsFeed, EtaInThePortsZoneFromItsReportElseFromTheCall) {
  call("2025-03-05T13:00:00Z");
  auto f = docsFeed(*a);
  ASSERT_TRUE(f.contains("voyage.eta"));
  EXPECT_EQ(f["voyage.eta"].v, "2025-03-05 14:00");  // UTC+1
  EXPECT_EQ(f["voyage.eta"].from, "Port call Rotterdam");
  EXPECT_EQ(f["voyage.eta"].at, at("2025-03-01T08:00:00Z"));

  // An ETA notice for another port is no source; the later of a noon report and a notice is.
  report("eta", "2025-03-03T09:00:00Z", {{"to", "Antwerp"}}).eta = at("2025-03-05T13:00:00Z");
  EXPECT_EQ(docsFeed(*a)["voyage.eta"].from, "Port call Rotterdam");
  report("noon", "2025-03-02T12:00:00Z", {}).eta = at("2025-03-05T13:00:00Z");
  report("eta", "2025-03-01T10:00:00Z", {{"port", " rotterdam "}}).eta = at("2025-03-05T13:00:00Z");
  f = docsFeed(*a);
  EXPECT_EQ(f["voyage.eta"].from, "Noon report 02 Mar 2025 12:00 UTC");
  EXPECT_EQ(f["voyage.eta"].at, at("2025-03-02T12:00:00Z"));

  reportsOf(*a).ports[0].eta.reset();
  EXPECT_FALSE(docsFeed(*a).contains("voyage.eta"));
}

TEST_F(DocsFeed, CurrentFiguresSayWhetherTheyWereCarriedForward) {
  // A noon report 45 minutes old is the base.
  report("noon", "2025-03-03T11:15:00Z", {{"rob_hfo", "500"}, {"rob_lo", "1234.56"}, {"rob_fw", "80"}});
  auto f = docsFeed(*a);
  EXPECT_EQ(f["rob.hfo"].v, "500.0");
  EXPECT_EQ(f["rob.hfo"].from, "noon report 03 Mar 11:15, carried forward at average burn");
  EXPECT_EQ(f["rob.hfo"].at, at("2025-03-03T11:15:00Z"));
  EXPECT_EQ(f["rob.lo"].v, "1235 L");
  EXPECT_EQ(f["rob.lo"].from, "noon report 03 Mar 11:15, carried forward");
  EXPECT_EQ(f["rob.fw"].v, "80.0");
  EXPECT_FALSE(f.contains("rob.vlsfo"));
  EXPECT_FALSE(f.contains("arr.rob.lo"));

  // Soundings 10 minutes old, then exactly 30 (not yet carried): the time of building, no suffix.
  for (const char* when : {"2025-03-03T11:50:00Z", "2025-03-03T11:30:00Z"}) {
    SCOPED_TRACE(when);
    SoundRound r{.id = "r", .tz = 0, .when = at(when)};
    r.totals = {GradeTotal{.grade = "vlsfo", .rob = "321.04"}};
    engOf(*a).Rounds = {r};
    f = docsFeed(*a);
    EXPECT_EQ(f["rob.vlsfo"].v, "321.0");
    EXPECT_EQ(f["rob.vlsfo"].at, now());
    EXPECT_THAT(f["rob.vlsfo"].from, ::testing::StartsWith("tank soundings 03 Mar"));
    EXPECT_THAT(f["rob.vlsfo"].from, ::testing::Not(HasSubstr("carried")));
  }
}

TEST_F(DocsFeed, ArrivalFiguresAreProjectedFromTheBaseToTheEta) {
  // Base 12 h old; burn 24 t/day of VLSFO and HFO; ETA 48 h ahead.
  fuelLog() = {FuelDay{.id = "d",
                       .when = at("2025-03-03T00:00:00Z"),
                       .hours = 24,
                       .cons = {{"me", {{"vlsfo", 24}, {"hfo", 24}}}},
                       .rob = {{"vlsfo", 100}, {"hfo", 10}, {"mgo", 5}, {"fw", 80}, {"lo", 900}}}};
  call("2025-03-05T12:00:00Z");
  auto f = docsFeed(*a);
  EXPECT_EQ(f["rob.vlsfo"].v, "88.0");
  EXPECT_EQ(f["arr.rob.vlsfo"].v, "40.0");
  EXPECT_EQ(f["arr.rob.vlsfo"].from,
            "Projected to ETA 05 Mar 13:00 LT: C/E entry 03 Mar 00:00, 24.0 MT/day");
  EXPECT_EQ(f["arr.rob.vlsfo"].at, now());
  EXPECT_EQ(f["arr.rob.hfo"].v, "0.0");  // the burn is larger than what is on board
  EXPECT_EQ(f["arr.rob.mgo"].v, "5.0");  // no burn
  EXPECT_EQ(f["arr.rob.fo"].v, "40.0");  // HFO and VLSFO only
  EXPECT_EQ(f["arr.rob.fo"].from,
            "Projected to ETA 05 Mar 13:00 LT from C/E entry 03 Mar 00:00 at average burn");
  EXPECT_EQ(f["arr.rob.fw"].v, "80.0");
  EXPECT_EQ(f["arr.rob.fw"].from, "Carried forward from C/E entry 03 Mar 00:00");
  EXPECT_FALSE(f.contains("arr.rob.lo"));

  // Only VLSFO: the sum is it.
  fuelLog()[0].rob = {{"vlsfo", 100}};
  f = docsFeed(*a);
  EXPECT_EQ(f["arr.rob.fo"].v, "40.0");
  EXPECT_FALSE(f.contains("arr.rob.hfo"));

  // An arrived call, or a planned one whose ETA has passed: the ETA but no projection.
  reportsOf(*a).ports[0].status = "arrived";
  f = docsFeed(*a);
  EXPECT_TRUE(f.contains("voyage.eta"));
  EXPECT_FALSE(f.contains("arr.rob.vlsfo"));
  reportsOf(*a).ports[0].status = "planned";
  reportsOf(*a).ports[0].eta = at("2025-03-03T11:00:00Z");
  EXPECT_FALSE(docsFeed(*a).contains("arr.rob.fo"));
}

TEST_F(DocsFeed, OilyResiduesSumTheBookTanksOfEachKind) {
  EXPECT_TRUE(docsFeed(*a).empty());  // nothing known: no key at all
  engOf(*a).ORB.tanks = {ORBTank{.id = "s1", .kind = "sludge", .capacity = 10, .open = 3.25},
                         ORBTank{.id = "s2", .kind = "sludge", .capacity = 5, .open = -0.4},
                         ORBTank{.id = "x", .kind = "Sludge", .capacity = 99, .open = 50}};
  engOf(*a).ORB.openDate = "2025-03-01";
  auto f = docsFeed(*a);
  EXPECT_EQ(f["waste.oily_sludge.rob"].v, "3.3");
  EXPECT_EQ(f["waste.oily_sludge.capacity"].v, "15.0");
  EXPECT_EQ(f["waste.oily_sludge.rob"].from, "Oil Record Book / IOPP tanks, last entry 01-MAR-2025");
  EXPECT_FALSE(f.contains("waste.oily_bilge.rob"));  // no tank of that kind
  engOf(*a).ORB.openDate.clear();
  EXPECT_EQ(docsFeed(*a)["waste.oily_sludge.capacity"].from, "Oil Record Book / IOPP tanks");

  // The balance after the last entry, also when an entry changes in place.
  ORBEntry e{.id = "e1", .date = "2025-03-02", .op = "c121"};
  e.f = {{"tank", "s1"}, {"qty", "2.25"}, {"port", "Rotterdam"}, {"ret", "1.0"}};
  engOf(*a).ORB.entries = {e, ORBEntry{.id = "e0", .date = "2025-03-01", .op = "i"}};
  f = docsFeed(*a);
  EXPECT_EQ(f["waste.oily_sludge.rob"].v, "1.0");
  EXPECT_EQ(f["waste.oily_sludge.rob"].from, "Oil Record Book / IOPP tanks, last entry 02-MAR-2025");
  engOf(*a).ORB.entries[0].f["ret"] = "2.0";
  EXPECT_EQ(docsFeed(*a)["waste.oily_sludge.rob"].v, "2.0");
}

TEST_F(DocsFeed, FileIsWrittenOnlyWhenItsContentChanges) {
  EXPECT_EQ(docsFeedBytes({}), "{\n  \"vals\": {},\n  \"version\": 1\n}");
  EXPECT_EQ(docsFeedBytes({{"rob.fw", {.v = "8.0", .at = at("2025-03-03T12:00:00Z")}},
                           {"arr.rob.fw", {.v = "8.0", .at = at("2025-03-03T12:00:00Z"), .from = "x"}}}),
            R"({
  "vals": {
    "arr.rob.fw": {
      "v": "8.0",
      "at": "2025-03-03T12:00:00Z",
      "from": "x"
    },
    "rob.fw": {
      "v": "8.0",
      "at": "2025-03-03T12:00:00Z"
    }
  },
  "version": 1
})");

  ASSERT_TRUE(seedDemo(*a));
  ASSERT_TRUE(a->save("profile.json"));
  ASSERT_TRUE(fs::exists(path()));
  const auto written = readFile(path());
  ASSERT_TRUE(written);
  EXPECT_THAT(*written, HasSubstr("\"voyage.eta\""));
  EXPECT_THAT(*written, HasSubstr("\"rob.vlsfo\""));
  auto mtime = [&] { return fs::last_write_time(path()); };
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(100);
  fs::last_write_time(path(), old);
  // Unchanged figures: neither a second save nor a restart (no bytes in memory) writes.
  ASSERT_TRUE(a->save("reports.json"));
  EXPECT_EQ(mtime(), old);
  autoOf(*a).lastFeed.clear();
  writeDocsFeed(*a);
  EXPECT_EQ(mtime(), old);

  // A deleted file is written again by the next save of a feed file, not of tasks.json.
  fs::remove(path());
  ASSERT_TRUE(a->save("tasks.json"));
  EXPECT_FALSE(fs::exists(path()));
  ASSERT_TRUE(a->save("orb.json"));
  EXPECT_EQ(readFile(path()).value_or(""), *written);
  fs::remove(path());
  ASSERT_TRUE(saveFuelLog(*a));  // the fuel log, saved by the engine state itself
  EXPECT_EQ(readFile(path()).value_or(""), *written);
  EXPECT_FALSE(fs::exists(path() + ".tmp"));

  // A failed rename is logged and the next call tries again.
  LogCapture log;
  setRenameRetryForTest(1, std::chrono::milliseconds(0));
  a->profile.tz = 0;
  reportsOf(*a).ports.clear();
  fs::remove(path());
  fs::create_directories(path() + "/x");
  writeDocsFeed(*a);
  EXPECT_THAT(log.take(), Contains(HasSubstr("docsfeed: ")));
  fs::remove_all(path());
  writeDocsFeed(*a);
  setRenameRetryForTest(30, std::chrono::milliseconds(100));
  ASSERT_TRUE(fs::is_regular_file(path()));
  EXPECT_THAT(*readFile(path()), ::testing::Not(HasSubstr("voyage.eta")));
}

}  // namespace
}  // namespace brinmar
