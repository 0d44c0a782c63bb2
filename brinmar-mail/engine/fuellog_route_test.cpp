#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "core/coldrecs.h"
#include "core/routes_test_util.h"
#include "core/state.h"
#include "engine/engine.h"
#include "engine/fuellog.h"
#include "nav/nav.h"
#include "platform/files.h"
#include "platform/store.h"

namespace brinmar {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace fs = std::filesystem;

// The clock stands at 2026-03-10 12:00 UTC, 15:00 in the ship's zone UTC+3.
class FuelDays : public RouteTest {
 protected:
  void SetUp() override {
    RouteTest::SetUp();
    app->profile.tz = 180;
  }
  Json post(const std::string& body) { return json("POST", "/api/fuel/days", body); }
  // The error member of a 400 reply.
  Json refused(const std::string& body) {
    const httplib::Response r = call("POST", "/api/fuel/days", body);
    EXPECT_EQ(r.status, 400) << r.body;
    return jsonParse(r.body).value_or(Json())["error"];
  }
  std::string onDisk() const {
    return readFile(data + "/fuellog.json").value_or("<absent>");
  }
};

TEST_F(FuelDays, AnEmptyLogProposesTodayAtNoonInTheProfilesZone) {
  const Json j = json("GET", "/api/fuel/days");
  EXPECT_EQ(j["days"], Json::array());
  EXPECT_EQ(j["lng"], false);
  EXPECT_EQ(j["grades"], Json({"hfo", "vlsfo", "mgo", "lng"}));
  EXPECT_EQ(j["consumers"], Json({"me", "ae", "blr", "oth"}));
  EXPECT_EQ(j["cf"]["vlsfo"], 3.151);
  const Json& n = j["new"];
  EXPECT_EQ(n["date"], "2026-03-10");
  EXPECT_EQ(n["time"], "12:00");
  EXPECT_EQ(n["tz"], 180);
  EXPECT_EQ(n["when"], "2026-03-10T09:00:00Z");
  EXPECT_FALSE(n.contains("by"));
  EXPECT_FALSE(n.contains("prefill"));  // nothing to carry forward
}

TEST_F(FuelDays, TheProposalCarriesYesterdaysNoonEntryAtItsBurn) {
  post(R"({"day":{"date":"2026-03-09","time":"12:00","tz":180,"by":"A. Chief",)"
       R"("cons":{"me":{"vlsfo":24},"oth":{"mgo":0.6}},"rob":{"vlsfo":800,"mgo":90,"fw":150}}})");
  const Json j = json("GET", "/api/fuel/days");
  ASSERT_EQ(j["days"].size(), 1u);
  const Json& n = j["new"];
  EXPECT_EQ(n["date"], "2026-03-10");
  EXPECT_EQ(n["by"], "A. Chief");
  EXPECT_EQ(n["prefill"],
            "Prefilled: ROB from C/E entry 09 Mar 12:00, carried to 10 MAR 2026 1200 at average "
            "burn; consumers as yesterday. Check and confirm.");
  EXPECT_EQ(n["rob"].get<GradeT>(), (GradeT{{"vlsfo", 776}, {"mgo", 89.4}, {"fw", 150}}));
  EXPECT_EQ(n["cons"].get<ConsT>(), (ConsT{{"me", {{"vlsfo", 24}}}, {"oth", {{"mgo", 0.6}}}}));
  EXPECT_EQ(n["saved"], Json(Time{}));
  EXPECT_FALSE(n.contains("id") && !n["id"].get<std::string>().empty());
}

TEST_F(FuelDays, AMorningRoundGivesTheROBButTheDayStillCountsFromTheLastEntry) {
  post(R"({"day":{"date":"2026-03-09","time":"12:00","tz":180,"by":"A. Chief",)"
       R"("cons":{"me":{"vlsfo":24},"oth":{"mgo":0.6}},"rob":{"vlsfo":800,"mgo":90,"fw":150}}})");
  {
    std::lock_guard lock(app->mu);
    engOf(*app).Rounds.push_back(
        {.id = "r1",
         .date = "2026-03-10",
         .time = "07:00",
         .tz = 180,
         .when = *parseRFC3339("2026-03-10T04:00:00Z"),
         .totals = {{.grade = "vlsfo", .rob = "781"}, {.grade = "mgo", .rob = "89.5"}}});
  }
  const Json n = json("GET", "/api/fuel/days")["new"];
  EXPECT_THAT(n["prefill"].get<std::string>(), HasSubstr("ROB from tank soundings"));
  EXPECT_EQ(n["rob"]["vlsfo"], 776);  // five hours on from the round
  EXPECT_EQ(n["cons"].get<ConsT>(), (ConsT{{"me", {{"vlsfo", 24}}}, {"oth", {{"mgo", 0.6}}}}));
}

TEST_F(FuelDays, SavingReplacesByDateAndTimeChecksTheRangeAndSwitchesLNGOn) {
  Json j = post(R"({"day":{"date":"2026-03-09","time":"","rob":{"vlsfo":800}}})");
  ASSERT_EQ(j["days"].size(), 1u);
  const std::string id = j["days"][0]["id"];
  EXPECT_FALSE(id.empty());
  EXPECT_EQ(j["days"][0]["time"], "12:00");
  EXPECT_EQ(j["days"][0]["cons"], Json::object());  // ROB alone
  EXPECT_EQ(j["days"][0]["saved"], "2026-03-10T12:00:00Z");

  // The same date and time again without an id replaces the entry and keeps its id.
  j = post(R"({"day":{"date":"2026-03-09","time":"12:00","cons":{"me":{"hfo":500}}}})");
  ASSERT_EQ(j["days"].size(), 1u);
  EXPECT_EQ(j["days"][0]["id"], id);
  EXPECT_EQ(j["days"][0]["cons"]["me"]["hfo"], 500);

  // An unknown id is dropped for a new one; days come newest first.
  j = post(R"({"day":{"id":"nope","date":"2026-03-08","time":"12:00"}})");
  ASSERT_EQ(j["days"].size(), 2u);
  EXPECT_EQ(j["days"][0]["id"], id);
  EXPECT_NE(j["days"][1]["id"], "nope");

  struct Bad {
    const char* day;
    const char* code;
    const char* detail;
  };
  for (const Bad& b : std::initializer_list<Bad>{
           {R"({"date":"2026-03-09","cons":{"me":{"hfo":500.01}}})", "fuel_range", "ME HFO"},
           {R"({"date":"2026-03-09","cons":{"ae":{"vlsfo":-0.1}}})", "fuel_range", "AE VLSFO"},
           {R"({"date":"2026-02-30"})", "bad_request", "date"},
           {R"({"date":"9.3.2026"})", "bad_request", "date"},
           {R"({"date":"2026-03-09","time":"noon"})", "bad_request", "time"}}) {
    const Json e = refused(std::string(R"({"day":)") + b.day + "}");
    EXPECT_EQ(e["code"], b.code) << b.day;
    EXPECT_EQ(e["detail"], b.detail) << b.day;
  }

  EXPECT_EQ(post(R"({"day":{"date":"2026-03-07","rob":{"lng":12}}})")["lng"], true);
  EXPECT_EQ(post(R"({"day":{"date":"2026-03-07","rob":{"lng":0}}})")["lng"], true);  // never off
  EXPECT_EQ(post(R"({"lng":false})")["lng"], false);
  EXPECT_EQ(jsonParse(onDisk()).value_or(Json())["days"].size(), 3u);
}

TEST_F(FuelDays, ARefusedOrUnsavedRequestChangesNothing) {
  const std::string id = post(R"({"day":{"date":"2026-03-09"}})")["days"][0]["id"];
  const std::string before = onDisk();
  const std::string delAndSwitch = R"({"lng":true,"delete":")" + id + R"(",)";
  EXPECT_EQ(refused(delAndSwitch + R"("day":{"date":"x"}})")["detail"], "date");
  EXPECT_EQ(refused(delAndSwitch + R"("day":{"date":"2026-03-09","cons":{"me":{"mgo":501}}}})")["code"],
            "fuel_range");
  EXPECT_EQ(refused(R"({"day":[1]})")["code"], "bad_request");

  fs::create_directories(data + "/fuellog.json.tmp/x");  // every write fails
  EXPECT_EQ(refused(delAndSwitch + R"("day":{"date":"2026-03-08"}})")["code"], "write_fail");
  fs::remove_all(data + "/fuellog.json.tmp");

  const Json j = json("GET", "/api/fuel/days");
  EXPECT_EQ(j["lng"], false);
  ASSERT_EQ(j["days"].size(), 1u);
  EXPECT_EQ(j["days"][0]["id"], id);
  EXPECT_EQ(onDisk(), before);
  // The retry stores the change once.
  EXPECT_EQ(post(delAndSwitch + R"("day":{"date":"2026-03-08"}})")["days"].size(), 1u);
}

// fuellog.json is read day by day, yet as the whole document decoded at once: the days in any
// place of the book, the other members kept, and a book that does not read set aside.
TEST_F(FuelDays, TheLogReadsAsAWholeDecodeOfItsFile) {
  const std::string d1 = R"({"id":"a","date":"2026-03-08","time":"12:00","tz":180,)"
                         R"("cons":{"me":{"vlsfo":24}},"rob":{"vlsfo":800}})",
                    d2 = R"({"id":"b","date":"2026-03-07","time":"12:00","tz":180,"note":"[x]"})";
  const std::string texts[] = {
      R"({"days":[)" + d1 + "," + d2 + R"(],"scopes":{"k":"full"},"lng":true})",
      "{\n \"lng\": true,\n \"days\": [\n  " + d2 + " ,\n  " + d1 + "\n ],\n \"scopes\": {}\n}\n",
      R"({"days":[)" + d1 + R"(],"days":[)" + d2 + "]}",
      R"({"days":[[1],)" + d2 + "]}",
      R"({"days":[],"lng":true})",
      R"({"scopes":{"k":"half"}})",
      "null",
      R"({"days":[)" + d1 + R"(,{"id":"c","cons":"bad"}]})",
      R"({"days":[)" + d1 + R"(],"scopes":})",
      R"({"days":[)" + d1 + R"(,]})",
      R"({"days":[)" + d1 + "]} x",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    // What decoding the whole file gives, ordered as the load orders the days.
    std::optional<fuelBook> whole;
    if (const std::optional<Json> j = jsonParse(text)) {
      try {
        fuelBook b;
        if (!j->is_null()) j->get_to(b);
        for (FuelDay& d : b.days) d.normalize(180);
        sortFuelDays(b.days);
        whole = std::move(b);
      } catch (const Json::exception&) {
      }
    }
    ASSERT_TRUE(writeSync(data + "/fuellog.json", text));
    std::lock_guard lock(app->mu);
    fuelOf(*app) = fuelBook{};
    engHold(*app).fuelRead = false;
    EXPECT_EQ(Json(fuelOf(*app)), Json(whole.value_or(fuelBook{})));
    EXPECT_EQ(readFile(data + "/fuellog.json").has_value(), whole.has_value());
    for (const auto& f : fs::directory_iterator(data))
      if (f.path().filename().string().starts_with("fuellog.json.broken-")) fs::remove(f.path());
  }
}

// Days older than the 13 months held are left in fuellog.json, yet every list, window, export
// and sum over the log answers as with every day held, and a save keeps their text.
TEST_F(FuelDays, DaysLeftInTheFileAnswerAsHeld) {
  {
    std::lock_guard lock(app->mu);
    std::vector<FuelDay>& days = fuelOf(*app).days;
    // Eight days in 2024 (two on one date), then three of this month.
    const char* dates[] = {"2024-05-01", "2024-05-02", "2024-05-02", "2024-05-03",
                           "2024-06-10", "2024-06-11", "2024-12-30", "2024-12-31",
                           "2026-03-07", "2026-03-08", "2026-03-09"};
    int n = 0;
    for (const char* d : dates) {
      ++n;
      FuelDay day{.id = "d" + std::to_string(n),
                  .date = d,
                  .time = n == 3 ? "18:00" : "12:00",
                  .tz = 180,
                  .cons = {{"me", {{"vlsfo", 20.1 + n}}}, {"oth", {{"mgo", 0.3}}}},
                  .rob = {{"vlsfo", 900.0 - n}, {"fw", 100.0 + n}},
                  .note = n == 5 ? "old \"quoted\" note" : ""};
      day.normalize(180);
      days.push_back(std::move(day));
    }
    ASSERT_TRUE(saveFuelLog(*app));
  }
  const char* queries[] = {"",
                           "limit=2",
                           "limit=4&offset=2",
                           "offset=9",
                           "limit=0",
                           "from=2024-05-02&to=2024-06-10",
                           "from=2024-12-31&to=2026-03-07",
                           "to=2024-05-02&limit=2&offset=1",
                           "from=2026-03-08"};
  const auto at = [](const char* rfc) { return *parseRFC3339(rfc); };
  const auto answers = [&] {
    std::map<std::string, Json> out;
    for (const char* q : queries) out[q] = json("GET", std::string("/api/fuel/days?") + q);
    std::lock_guard lock(app->mu);
    const auto use = [](const FuelUse& u) {
      return Json{{"days", u.days}, {"grade", u.byGrade}, {"cons", u.byCons}, {"co2", u.co2}};
    };
    out["use 2024"] = use(fuelUse(*app, at("2024-05-01T00:00:00Z"), at("2024-12-31T00:00:00Z")));
    out["use across"] = use(fuelUse(*app, at("2024-06-11T00:00:00Z"), at("2026-03-08T00:00:00Z")));
    out["rob at old"] = Json(fuelROBAt(*app, at("2024-05-02T11:00:00Z")).value_or(FuelDay{}));
    const FuelEst e = fuelEstimate(*app, at("2024-06-12T09:00:00Z"));
    out["estimate old"] = Json{{"ok", e.ok}, {"txt", e.txt}, {"rob", e.rob}, {"burn", e.burn}};
    out["all"] = Json(fuelAllDays(*app).value());
    return out;
  };
  const auto reload = [this] {
    std::lock_guard lock(app->mu);
    fuelOf(*app) = fuelBook{};
    engHold(*app).fuelRead = false;
    return fuelOf(*app).cold.size();
  };
  const std::map<std::string, Json> held = answers();
  const std::string before = onDisk();
  ASSERT_EQ(reload(), 8u);
  EXPECT_EQ(fuelOf(*app).days.size(), 3u);
  for (const auto& [q, j] : answers()) {
    SCOPED_TRACE(q);
    EXPECT_EQ(j, held.at(q));
  }

  // A new day is saved with every old day's text as it was; the file is the one every day held
  // would write.
  const std::string newDay = R"({"day":{"date":"2026-03-10","cons":{"me":{"vlsfo":21}}}})";
  post(newDay);
  const std::string after = onDisk();
  const std::vector<std::string_view> was = memberItems(before, "days").value(),
                                      cur = memberItems(after, "days").value();
  ASSERT_EQ(cur.size(), 12u);
  EXPECT_EQ(std::vector(cur.begin(), cur.begin() + 8), std::vector(was.begin(), was.begin() + 8));
  {
    std::lock_guard lock(app->mu);
    fuelBook all;
    all.days = fuelAllDays(*app).value();
    EXPECT_EQ(storeText(all).value(), after);
  }
  EXPECT_EQ(reload(), 8u);
  const Json whole = json("GET", "/api/fuel/days");
  ASSERT_EQ(whole["days"].size(), 12u);

  // A save that fails answers write_fail and leaves the book as it was.
  fs::create_directories(data + "/fuellog.json.tmp/x");
  EXPECT_EQ(refused(R"({"day":{"date":"2026-03-06"}})")["code"], "write_fail");
  EXPECT_EQ(refused(R"({"delete":"d2"})")["code"], "write_fail");
  fs::remove_all(data + "/fuellog.json.tmp");
  EXPECT_EQ(json("GET", "/api/fuel/days"), whole);
  EXPECT_EQ(onDisk(), after);

  // Changing an old day takes the old ones back in and writes what every day held writes.
  const Json moved = post(R"({"day":{"id":"d4","date":"2026-03-05","cons":{"me":{"vlsfo":9}}}})");
  EXPECT_TRUE(fuelOf(*app).cold.empty());
  EXPECT_EQ(reload(), 7u);
  EXPECT_EQ(json("GET", "/api/fuel/days")["days"], moved["days"]);
  EXPECT_EQ(moved["days"][4]["id"], "d4");

  // A file changed under the days left in it fails read_fail for what needs them, and the held
  // days stay as they are.
  const std::string now = onDisk();
  std::string damaged = now;
  damaged.replace(damaged.find("\"d1\""), 4, "\"x1\"");
  ASSERT_TRUE(writeSync(data + "/fuellog.json", damaged));
  const httplib::Response r = call("GET", "/api/fuel/days");
  EXPECT_EQ(jsonParse(r.body).value_or(Json())["error"]["code"], "read_fail") << r.body;
  EXPECT_EQ(refused(R"({"delete":"d1"})")["code"], "read_fail");
  EXPECT_EQ(json("GET", "/api/fuel/days?limit=3")["days"].size(), 3u);
  EXPECT_EQ(fuelOf(*app).days.size(), 5u);
  EXPECT_EQ(onDisk(), damaged);
}

// Only a sorted head of days dated before the 13 months, each earlier than every day after it
// and stored as the load normalizes it, is left in the file; the newest day stays held.
TEST_F(FuelDays, TheOldDaysLeftInTheFileAreASortedHead) {
  const std::map<std::string, const char*> dates = {{"o0", "2024-01-01"}, {"o1", "2024-02-01"},
                                                    {"o2", "2024-03-01"}, {"o3", "2024-04-01"},
                                                    {"r1", "2026-03-01"}, {"z1", "2024-02-02"}};
  const struct {
    std::vector<std::string> file;
    std::vector<std::string> cold;
  } cases[] = {
      {{"o1", "o2", "r1"}, {"o1", "o2"}},
      {{"o1", "o2", "o3"}, {"o1", "o2"}},        // the newest stays held
      {{"o2", "o1", "r1"}, {}},                  // not in order
      {{"o1", "o2", "r1", "o3"}, {"o1", "o2"}},  // an old day behind a recent one stays held
      {{"o1", "o2", "r1", "o0"}, {}},            // ... and so does all it precedes
      {{"o1", "o3", "r1", "o2"}, {"o1"}},
      {{"z1", "o2", "r1"}, {}},  // a zone of 0 the load changes: stored otherwise than held
      {{"o1", "z1", "o2", "r1"}, {"o1"}},
      {{"r1"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{}", fmt::join(c.file, " ")));
    fuelBook b;
    for (const std::string& id : c.file) {
      FuelDay d{.id = id, .date = dates.at(id), .tz = id == "z1" ? 0 : 180};
      d.normalize(id == "z1" ? 0 : 180);
      b.days.push_back(std::move(d));
    }
    ASSERT_TRUE(saveJSON("fuellog.json", b));
    std::lock_guard lock(app->mu);
    fuelOf(*app) = fuelBook{};
    engHold(*app).fuelRead = false;
    const fuelBook& got = fuelOf(*app);
    std::vector<std::string> cold, all;
    for (const ColdRecs::Item& it : got.cold.items()) cold.push_back(it.id);
    EXPECT_EQ(cold, c.cold);
    const std::vector<FuelDay> every = fuelAllDays(*app).value();
    for (const FuelDay& d : every) all.push_back(d.id);
    for (FuelDay& d : b.days) d.normalize(180);
    sortFuelDays(b.days);
    std::vector<std::string> want;
    for (const FuelDay& d : b.days) want.push_back(d.id);
    EXPECT_EQ(all, want);
  }
}

TEST_F(FuelDays, TheNavigationOverviewShowsTheFirstOfTheLatestDays) {
  {
    std::lock_guard lock(app->mu);
    std::vector<FuelDay>& days = fuelOf(*app).days;
    for (const char* id : {"a", "b", "c"}) days.push_back({.id = id});
    days[0].when = *parseRFC3339("2026-03-09T09:00:00Z");
    days[1].when = *parseRFC3339("2026-03-10T09:00:00Z");
    days[2].when = *parseRFC3339("2026-03-10T09:00:00Z");
  }
  const Json o = json("GET", "/api/nav/overview");
  std::vector<std::string> keys;
  for (const auto& [k, x] : o.items()) keys.push_back(k);
  EXPECT_THAT(keys,
              ElementsAre("gps", "route", "passages", "fuelLast", "fuelToday", "cf", "euTarget"));
  EXPECT_EQ(o["route"], Json({{"route", nullptr}}));
  EXPECT_EQ(o["passages"], Json::array());
  EXPECT_EQ(o["fuelLast"]["id"], "b");  // the first of the latest
  EXPECT_EQ(o["fuelToday"], false);
  EXPECT_EQ(o["cf"]["vlsfo"], 3.151);
  EXPECT_EQ(o["euTarget"], 89.34);
}

}  // namespace
}  // namespace brinmar
