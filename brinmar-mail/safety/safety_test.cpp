/*
 * Checks the load, save and reset of the safety registers against real files in a fresh data
 * folder. The tests put JSON text in place or change the record in memory, call the functions of
 * safety.h, and then look at the record in safetyHold or at the files written. Several rely on the
 * lazy load: the record is absent until safetyOf, restOf or loadSafety runs, and dropping it
 * forces a new read. Dates come from a clock set by the test, so the results do not depend on the
 * day of the run.
 */
#include "safety/safety.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "core/test_app.h"
#include "platform/files.h"
#include "platform/test_env.h"
#include "platform/test_log.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::StartsWith;

class SafetyStore : public FreshAppTest {
 protected:
  std::string path(const std::string& name) const { return (dir.path() / "data" / name).string(); }
  // The assertion sits in a void helper, so a failed write ends the helper and marks the test as
  // failed, but the test body itself goes on.
  void put(const std::string& name, const std::string& text) {
    ASSERT_TRUE(writeSync(path(name), text));
  }
  bool exists(const std::string& name) const { return fs::exists(path(name)); }
};

TEST_F(SafetyStore, AStartOnAnEmptyFolderWritesNothing) {
  EXPECT_FALSE(safetyHold(*a).safety);  // read on first use
  EXPECT_EQ(safetyOf(*a).lsa.weekly.size(), 5u);
  EXPECT_EQ(safetyHold(*a).safety->drills.types.size(), 10u);
  for (const char* f : {"rest.json", "lsa.json", "drills.json"}) EXPECT_FALSE(exists(f)) << f;
  safetyHold(*a).safety.reset();
  EXPECT_EQ(restOf(*a).ver, 2);  // lazily loaded again
}

TEST_F(SafetyStore, LsaDefaultsHoldAfterLoad) {
  struct Case {
    const char* file;
    int dueSoon;
    size_t weekly, monthly;
  };
  // The values 1 and 180 are kept, while 0, -5 and 400 fall back to 30. A list that is absent or
  // null gets the default checklist, but an empty list is the user's own choice and stays empty.
  const Case cases[] = {
      {R"({"dueSoon":0})", 30, 5, 12},
      {R"({"dueSoon":-5,"weekly":null})", 30, 5, 12},
      {R"({"dueSoon":400,"weekly":[],"monthly":null})", 30, 0, 12},
      {R"({"dueSoon":1,"monthly":[]})", 1, 5, 0},
      {R"({"dueSoon":180,"weekly":[{"id":"w9","text":"Own"}]})", 180, 1, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    put("lsa.json", c.file);
    // Called directly because it replaces the record on each pass; safetyOf would keep the one
    // loaded for the first case.
    loadSafety(*a);
    const LSAStore& l = safetyHold(*a).safety->lsa;
    EXPECT_EQ(l.dueSoon, c.dueSoon);
    EXPECT_EQ(l.weekly.size(), c.weekly);
    EXPECT_EQ(l.monthly.size(), c.monthly);
    EXPECT_TRUE(Json(l)["items"].is_array() && Json(l)["logs"].is_array());
  }
}

TEST_F(SafetyStore, DrillKindsAreCompletedOnLoad) {
  // The one stored kind keeps its `on` flag, has its 40 months brought back to 1, and is joined by
  // the nine kinds the file lacks.
  put("drills.json", R"({"types":[{"key":"abandon","name":"A","months":40,"on":false,
    "builtin":true,"perPerson":true}]})");
  loadSafety(*a);
  const DrillStore& d = safetyHold(*a).safety->drills;
  ASSERT_EQ(d.types.size(), 10u);
  EXPECT_FALSE(d.types[0].on);
  EXPECT_EQ(d.types[0].months, 1);
  EXPECT_EQ(d.types[1].key, "fire");
  EXPECT_TRUE(Json(d)["recs"].is_array());
}

TEST_F(SafetyStore, SaveWritesTheNamedFilesAndReturnsTheFirstFailure) {
  ASSERT_TRUE(saveSafety(*a, {"rest.json", "x.json"}));
  EXPECT_TRUE(exists("rest.json"));
  EXPECT_FALSE(exists("x.json"));
  EXPECT_FALSE(exists("lsa.json"));

  TestDir standin{"standin"};
  EnvGuard env;
  env.set("BRINMAR_STANDIN", standin.path().string());
  ASSERT_TRUE(writeSync((standin.path() / std::string(kStoreFailSwitch)).string(), ""));
  safetyHold(*a).safety->lsa.dueSoon = 12;
  LogCapture log;
  const Status st = saveSafety(*a, {"rest.json", "lsa.json"});
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().code, "write_fail");
  const auto lines = log.take();
  ASSERT_EQ(lines.size(), 2u);  // both are tried
  EXPECT_THAT(lines[0], StartsWith("save rest.json: write_fail"));
  EXPECT_THAT(lines[1], StartsWith("save lsa.json: write_fail"));
  EXPECT_EQ(safetyHold(*a).safety->lsa.dueSoon, 12);  // kept for the next save
  EXPECT_FALSE(exists("lsa.json"));
}

TEST_F(SafetyStore, ResetWritesTheDefaults) {
  safetyOf(*a).lsa.dueSoon = 5;
  safetyOf(*a).drills.recs.push_back({.id = "x"});
  ASSERT_TRUE(resetSafety(*a));
  const auto lsa = jsonParse(readFile(path("lsa.json")).value_or(""));
  const auto drills = jsonParse(readFile(path("drills.json")).value_or(""));
  const auto rest = jsonParse(readFile(path("rest.json")).value_or(""));
  ASSERT_TRUE(lsa && drills && rest);
  EXPECT_EQ((*lsa)["weekly"].size(), 5u);
  EXPECT_EQ((*lsa)["monthly"].size(), 12u);
  EXPECT_EQ((*lsa)["dueSoon"], 30);
  EXPECT_EQ((*drills)["types"].size(), 10u);
  EXPECT_EQ((*drills)["recs"], Json::array());
  EXPECT_EQ((*rest)["ver"], 2);
  EXPECT_EQ((*rest)["templates"].size(), 7u);
}

TEST_F(SafetyStore, ZoneChangeRecordsOneAutomaticChange) {
  setClock(*parseRFC3339("2025-03-20T10:00:00Z"));
  a->profile.tz = 420;
  restClockFromTZ(*a, 360, 420);
  const auto rest = jsonParse(readFile(path("rest.json")).value_or(""));
  ASSERT_TRUE(rest);
  const Json& day = (*rest)["clock"]["2025-03-20"];
  // The clock goes from 360 to 420 minutes east of UTC, so the single entry is an advance of 420 -
  // 360 = 60 minutes, marked automatic.
  ASSERT_EQ(day.size(), 1u);
  EXPECT_EQ(day[0]["min"], 60);
  EXPECT_EQ(day[0]["auto"], true);
  fs::remove(path("rest.json"));
  restClockFromTZ(*a, 420, 420);  // nothing changes: nothing is written
  EXPECT_FALSE(exists("rest.json"));
}

TEST_F(SafetyStore, ShipTodayIsTheDateInTheShipsZone) {
  // 20:30 UTC plus 240 minutes is 00:30 on the next day, while minus 600 minutes is 10:30 on the
  // same day.
  setClock(*parseRFC3339("2025-03-20T20:30:00Z"));
  a->profile.tz = 240;
  EXPECT_EQ(shipToday(*a), "2025-03-21");
  a->profile.tz = -600;
  EXPECT_EQ(shipToday(*a), "2025-03-20");
}

}  // namespace
}  // namespace brinmar
