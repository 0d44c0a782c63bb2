#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "core/state.h"
#include "engine/engine.h"
#include "engine/fuellog.h"
#include "platform/files.h"
#include "shell/routes_test_util.h"

namespace brinmar {
namespace {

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
    navd(*app)->fuel = fuelBook{};
    navd(*app)->recordsRead = false;
    EXPECT_EQ(Json(navd(*app)->fuel), Json(whole.value_or(fuelBook{})));
    EXPECT_EQ(readFile(data + "/fuellog.json").has_value(), whole.has_value());
    for (const auto& f : fs::directory_iterator(data))
      if (f.path().filename().string().starts_with("fuellog.json.broken-")) fs::remove(f.path());
  }
}

}  // namespace
}  // namespace brinmar
