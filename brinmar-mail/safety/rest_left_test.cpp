// The rest days rest.json keeps and the store does not hold: the answers, saves and changes that
// reach them.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/routes_test_util.h"
#include "core/state.h"
#include "crew/crew.h"
#include "platform/files.h"
#include "platform/test_env.h"
#include "safety/rest.h"
#include "safety/safety.h"

namespace brinmar {
namespace {

// The ship's day is 20 March 2025, so days before 1 January 2025 stay in the file. crew-05 has
// a day on every date from June 2023; crew-06 from June 2023 to mid-January 2024 and again from
// 5 March 2025; crew-77, no longer on board, in August 2023 alone. Every ninth day is one of 20
// hours' work. rest.json is written in one line, as no save of the program writes it.
class RestLeftInFile : public RouteTest {
 protected:
  void SetUp() override {
    RouteTest::SetUp();
    setClock(*parseRFC3339("2025-03-20T10:00:00Z"));
    std::lock_guard lock(app->mu);
    app->profile.tz = 180;
    crewOf(*app).crew = {{.id = "crew-05", .family = "Petrov", .given = "Ivan", .rank = "AB"},
                         {.id = "crew-06", .family = "Sidorov", .given = "Oleg", .rank = "OS"}};
    RestStore& rest = restOf(*app);
    rest.people["crew-77"] = {.name = "Pavel Orlov", .rank = "Cook"};
    const auto fill = [&rest](const char* id, const std::string& from, const std::string& to) {
      int k = 0;
      for (const std::string& d : dateSeq(from, to)) {
        std::string c(48, '0');
        const int work = ++k % 9 == 0 ? 40 : 16;
        for (int i = 0; i < work; ++i) c[(i + 8) % 48] = 's';
        ASSERT_TRUE(rest.setDay(id, d, {.c = c, .n = k % 5 == 0 ? "note " + d : ""}));
      }
    };
    fill("crew-05", "2023-06-01", "2025-03-25");
    fill("crew-06", "2023-06-01", "2024-01-15");
    fill("crew-06", "2025-03-05", "2025-03-20");
    fill("crew-77", "2023-08-01", "2023-08-31");
    oneLine = jsonText(Json(rest), -1);
    ASSERT_TRUE(writeSync(data + "/rest.json", oneLine));
  }

  // Each query's status and body.
  std::map<std::string, std::string> answers() {
    std::map<std::string, std::string> out;
    for (const char* q : kQueries) {
      const httplib::Response r = call("GET", q);
      out[q] = std::to_string(r.status) + " " + r.body;
    }
    return out;
  }
  static size_t heldOf(const RestStore& rest, const std::string& crew) {
    const RestDays* d = rest.daysOf(crew);
    return d ? d->size() : 0;
  }
  // Reads rest.json again, as a new start does; the number of days it leaves there.
  size_t reload() {
    std::lock_guard lock(app->mu);
    safetyHold(*app).safety.reset();
    return restOf(*app).cold.size();
  }
  // The old days, each "date":{...} as the one-line file has it.
  std::vector<std::string> oldTexts(const std::string& before) const {
    std::vector<std::string> out;
    const Json j = jsonParse(oneLine).value();
    for (const auto& [crew, days] : j["days"].items())
      for (const auto& [date, day] : days.items())
        if (date < before) out.push_back(jsonText(Json(date), -1) + ":" + jsonText(day, -1));
    return out;
  }

  static constexpr const char* kQueries[] = {
      "/api/rest?month=2025-03",
      "/api/rest?month=2025-01",  // its evaluation reaches back into December
      "/api/rest?month=2024-02",
      "/api/rest?month=2024-01",
      "/api/rest?month=2023-08",
      "/api/rest/month?month=2025-03&crew=crew-06",  // missing days since the first one
      "/api/rest/month?month=2025-01&crew=crew-05",
      "/api/rest/month?month=2024-02&crew=crew-05",
      "/api/rest/month?month=2023-08&crew=crew-77",
      "/api/rest/month?month=2023-08",
      "/api/rest/record?month=2024-01&format=csv&crew=all",
      "/api/rest/summary?month=2023-08&format=xlsx",
  };
  // crew-05's days from June 2023 to December 2024, crew-06's and crew-77's.
  static constexpr size_t kLeft = 245 + 335 + 229 + 31;
  std::string oneLine;
};

TEST_F(RestLeftInFile, AnswersAreThoseOfTheWholeStore) {
  const std::map<std::string, std::string> held = answers();
  ASSERT_NE(held.at(kQueries[5]).find(R"("missing":["2025-03-01","2025-03-02")"),
            std::string::npos);
  ASSERT_EQ(reload(), kLeft);
  {
    std::lock_guard lock(app->mu);
    const RestStore& rest = restOf(*app);
    EXPECT_EQ(rest.days.at("crew-05").begin()->first, "2025-01-01");
    EXPECT_EQ(heldOf(rest, "crew-77"), 0u);
    EXPECT_EQ(rest.coldFirst.at("crew-06"), "2023-06-01");
  }
  const std::map<std::string, std::string> left = answers();
  for (const char* q : kQueries) {
    SCOPED_TRACE(q);
    EXPECT_EQ(left.at(q), held.at(q));
  }
  std::lock_guard lock(app->mu);
  EXPECT_EQ(restOf(*app).days.at("crew-05").begin()->first, "2025-01-01");  // let go again
  EXPECT_EQ(heldOf(restOf(*app), "crew-77"), 0u);
}

TEST_F(RestLeftInFile, TheDrillsDoNotReadRestJSON) {
  {
    std::lock_guard lock(app->mu);
    safetyHold(*app).safety.reset();
  }
  EXPECT_EQ(call("GET", "/api/drills?limit=50").status, 200);
  std::lock_guard lock(app->mu);
  ASSERT_TRUE(safetyHold(*app).safety);
  EXPECT_FALSE(safetyHold(*app).safety->restRead);
}

TEST_F(RestLeftInFile, SavesKeepOldDaysAsTheyLieInTheFile) {
  const std::map<std::string, std::string> held = answers();
  ASSERT_GT(reload(), 0u);
  const std::string work(48, 's');
  const auto put = [&](const std::string& crew, const std::string& date) {
    return call("POST", "/api/rest/day",
                Json{{"crew", crew}, {"date", date}, {"c", work}}.dump());
  };

  // A recent day: every old day keeps its bytes.
  ASSERT_EQ(put("crew-05", "2025-03-18").status, 200);
  std::string text = readFile(data + "/rest.json").value();
  for (const std::string& t : oldTexts("2025-01-01"))
    ASSERT_NE(text.find(t), std::string::npos) << t;
  EXPECT_EQ(reload(), kLeft);
  EXPECT_EQ(answers().at(kQueries[4]), held.at(kQueries[4]));

  // An old day: the days from its date on are taken back in; the older ones keep their bytes.
  ASSERT_EQ(put("crew-06", "2023-08-10").status, 200);
  text = readFile(data + "/rest.json").value();
  for (const std::string& t : oldTexts("2023-08-10"))
    ASSERT_NE(text.find(t), std::string::npos) << t;
  const Json j = jsonParse(text).value();
  EXPECT_EQ(j["days"]["crew-06"]["2023-08-10"]["c"], work);
  EXPECT_EQ(j["days"]["crew-06"].size(), 229u + 16u);
  EXPECT_EQ(j["days"]["crew-77"].size(), 31u);
  EXPECT_EQ(reload(), kLeft);
  const Json month = json("GET", "/api/rest/month?month=2023-08&crew=crew-06");
  EXPECT_EQ(month["days"]["2023-08-10"]["c"], work);
}

TEST_F(RestLeftInFile, AFailedSaveOrADamagedFileLosesNothing) {
  ASSERT_GT(reload(), 0u);
  const std::map<std::string, std::string> held = answers();
  const std::string body = Json{{"crew", "crew-05"}, {"date", "2025-03-18"},
                                {"c", std::string(48, 's')}}
                               .dump();
  {
    TestDir standin{"standin"};
    EnvGuard env;
    env.set("BRINMAR_STANDIN", standin.path().string());
    ASSERT_TRUE(writeSync((standin.path() / std::string(kStoreFailSwitch)).string(), ""));
    EXPECT_EQ(errCode("POST", "/api/rest/day", body), "write_fail");
  }
  EXPECT_EQ(readFile(data + "/rest.json").value(), oneLine);
  EXPECT_EQ(answers(), held);  // memory as it was, old days still read

  // An old day's bytes changed under the store: what reaches them fails, nothing is written.
  std::string damaged = oneLine;
  const size_t at = damaged.find(R"("2023-08-05":{)");
  ASSERT_NE(at, std::string::npos);
  damaged[at + 10] = '9';
  ASSERT_TRUE(writeSync(data + "/rest.json", damaged));
  EXPECT_EQ(errCode("GET", "/api/rest?month=2023-08"), "read_fail");
  EXPECT_EQ(errCode("POST", "/api/rest/day", body), "read_fail");
  EXPECT_EQ(readFile(data + "/rest.json").value(), damaged);
  EXPECT_EQ("200 " + call("GET", kQueries[0]).body, held.at(kQueries[0]));
}

}  // namespace
}  // namespace brinmar
