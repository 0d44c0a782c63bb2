// The engine-room lists asked for by window: sounding rounds, the Oil Record Book's log and the
// daily fuel log.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/coldrecs.h"
#include "core/routes_test_util.h"
#include "engine/engine.h"
#include "nav/nav.h"
#include "platform/files.h"

namespace brinmar {
namespace {

// Six records a register, one a day from 2026-03-01 to 2026-03-06 (two on 03-04).
class EngineWindows : public RouteTest {
 protected:
  void SetUp() override {
    RouteTest::SetUp();
    std::lock_guard lock(app->mu);
    const char* const days[] = {"2026-03-06", "2026-03-05", "2026-03-04",
                                "2026-03-04", "2026-03-02", "2026-03-01"};
    int n = 0;
    for (const char* d : days) {
      const std::string id = fmt::format("r{}", ++n);  // r1 is the newest
      const Time t = *parseRFC3339(fmt::format("{}T{:02d}:00:00Z", d, 20 - n));
      engOf(*app).Rounds.push_back({.id = id, .date = d, .time = "08:00", .when = t});
      engOf(*app).ORB.entries.push_back({.id = "e" + id.substr(1),
                                         .date = d,
                                         .op = "i",
                                         .f = {{"text", "Remark " + id}},
                                         .created = t});
      fuelOf(*app).days.insert(fuelOf(*app).days.begin(), FuelDay{.id = "f" + id.substr(1),
                                                                  .date = d,
                                                                  .time = "12:00",
                                                                  .when = t,
                                                                  .rob = {{"vlsfo", 100.0 + n}}});
    }
    engOf(*app).ORB.tanks = {{.id = "s1", .name = "Sludge", .capacity = 10, .open = 2}};
  }
  // The ids of a list member of a reply.
  static std::vector<std::string> ids(const Json& list) {
    std::vector<std::string> out;
    for (const Json& x : list) out.push_back(x.value("id", ""));
    return out;
  }
};

TEST_F(EngineWindows, EachListAnswersTheDaysAndThePageAskedFor) {
  struct Case {
    std::string query;
    std::vector<std::string> rounds;  // newest first; the ORB log is sent oldest first
    size_t total;
  };
  const Case cases[] = {
      {"from=2026-03-02&to=2026-03-05", {"r2", "r3", "r4", "r5"}, 4},  // both ends included
      {"from=2026-03-04&to=2026-03-04", {"r3", "r4"}, 2},
      {"from=2026-03-06", {"r1"}, 1},
      {"to=2026-03-01", {"r6"}, 1},
      {"from=2026-03-03&to=2026-03-03", {}, 0},  // a day without records
      {"from=2027-01-01", {}, 0},
      {"limit=2", {"r1", "r2"}, 6},
      {"limit=2&offset=2", {"r3", "r4"}, 6},
      {"limit=2&offset=5", {"r6"}, 6},
      {"offset=6", {}, 6},
      {"limit=0", {}, 6},
      {"to=2026-03-04&limit=2&offset=1", {"r4", "r5"}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    std::vector<std::string> orb, fuel;
    for (const std::string& r : c.rounds) orb.insert(orb.begin(), "e" + r.substr(1));
    for (const std::string& r : c.rounds) fuel.push_back("f" + r.substr(1));

    Json j = json("GET", "/api/eng/rounds?" + c.query);
    EXPECT_EQ(ids(j["rounds"]), c.rounds);
    EXPECT_EQ(j["total"], c.total);
    EXPECT_EQ(j["tanks"], Json::array());  // the other members as without a window
    j = json("GET", "/api/eng/orb?" + c.query);
    EXPECT_EQ(ids(j["log"]), orb);
    EXPECT_EQ(j["total"], c.total);
    j = json("GET", "/api/fuel/days?" + c.query);
    EXPECT_EQ(ids(j["days"]), fuel);
    EXPECT_EQ(j["total"], c.total);
    EXPECT_TRUE(j.contains("new"));
  }
}

TEST_F(EngineWindows, AWindowedLogKeepsTheWholeBooksBalances) {
  {
    std::lock_guard lock(app->mu);
    // A sludge landing on the oldest day and one on the newest.
    engOf(*app).ORB.entries.back().op = "c121";
    engOf(*app).ORB.entries.back().f = {{"tank", "s1"}, {"qty", "0.5"}};
    engOf(*app).ORB.entries.front().op = "c121";
    engOf(*app).ORB.entries.front().f = {{"tank", "s1"}, {"qty", "0.25"}};
  }
  const Json whole = json("GET", "/api/eng/orb");
  const Json part = json("GET", "/api/eng/orb?from=2026-03-06");
  ASSERT_EQ(part["log"].size(), 1u);
  EXPECT_EQ(part["log"][0]["after"]["s1"], 1.25);
  EXPECT_EQ(part["log"][0], whole["log"].back());
  EXPECT_EQ(part["state"], whole["state"]);
  EXPECT_EQ(part["today"], whole["today"]);

  // The entry of an id alone, for the entry form; an unknown id, none.
  Json one = json("GET", "/api/eng/orb?id=e6");
  ASSERT_EQ(ids(one["log"]), std::vector<std::string>{"e6"});
  EXPECT_EQ(one["log"][0]["after"]["s1"], 1.5);
  EXPECT_FALSE(one.contains("total"));
  EXPECT_EQ(json("GET", "/api/eng/orb?id=zz")["log"], Json::array());

  // A change answers the window it was posted with, from the changed book's balances.
  one = json("POST", "/api/eng/orb/entry?limit=1",
             R"({"entry":{"date":"2026-03-07","op":"c121","f":{"tank":"s1","qty":"1"}}})");
  ASSERT_EQ(one["log"].size(), 1u);
  EXPECT_EQ(one["log"][0]["date"], "2026-03-07");
  EXPECT_EQ(one["log"][0]["after"]["s1"], 0.25);
  EXPECT_EQ(one["state"]["s1"], 0.25);
  EXPECT_EQ(one["total"], 7);
  {
    std::lock_guard lock(app->mu);
    engOf(*app).ORB.tanks[0].open = 3;  // every balance moves by one
  }
  EXPECT_EQ(json("GET", "/api/eng/orb?limit=1")["log"][0]["after"]["s1"], 1.25);
  EXPECT_EQ(json("POST", "/api/eng/orb/settings?limit=0", R"({"officer":"A"})")["log"],
            Json::array());
}

TEST_F(EngineWindows, WithoutAWindowTheListsAreWhole) {
  const Json rounds = json("GET", "/api/eng/rounds");
  EXPECT_EQ(ids(rounds["rounds"]), (std::vector<std::string>{"r1", "r2", "r3", "r4", "r5", "r6"}));
  EXPECT_FALSE(rounds.contains("total"));
  for (const char* k : {"id", "when", "tz", "date", "time", "place", "kind", "by", "totals"})
    EXPECT_TRUE(rounds["rounds"][0].contains(k)) << k;
  const Json orb = json("GET", "/api/eng/orb");
  EXPECT_EQ(ids(orb["log"]), (std::vector<std::string>{"e6", "e5", "e4", "e3", "e2", "e1"}));
  EXPECT_FALSE(orb.contains("total"));
  const Json days = json("GET", "/api/fuel/days");
  EXPECT_EQ(ids(days["days"]), (std::vector<std::string>{"f1", "f2", "f3", "f4", "f5", "f6"}));
  EXPECT_FALSE(days.contains("total"));
  // A query member that is no window member asks for no window.
  EXPECT_EQ(json("GET", "/api/eng/rounds?lang=ru"), rounds);
}

TEST_F(EngineWindows, AWindowThatDoesNotReadIsRefusedBeforeAnythingChanges) {
  const std::string posts[][2] = {
      {"/api/eng/rounds?limit=x", R"({"delete":"r1"})"},
      {"/api/eng/orb/entry?from=2026-02-30", R"({"delete":"e1"})"},
      {"/api/eng/orb/settings?offset=-1", R"({"officer":"B"})"},
      {"/api/fuel/days?to=2026-03-01&from=2026-03-02", R"({"delete":"f1"})"},
  };
  const std::string detail[] = {"limit", "from", "offset", "to"};
  for (size_t i = 0; i < std::size(posts); i++) {
    SCOPED_TRACE(posts[i][0]);
    const auto r = call("POST", posts[i][0], posts[i][1]);
    EXPECT_EQ(r.status, 400);
    const Json e = jsonParse(r.body).value_or(Json())["error"];
    EXPECT_EQ(e.value("code", ""), "bad_window");
    EXPECT_EQ(e.value("detail", ""), detail[i]);
  }
  for (const char* get :
       {"/api/eng/rounds?limit=1001", "/api/eng/orb?to=6-March", "/api/fuel/days?offset="}) {
    SCOPED_TRACE(get);
    EXPECT_EQ(call("GET", get).status, 400);
  }
  std::lock_guard lock(app->mu);
  EXPECT_EQ(engOf(*app).Rounds.size(), 6u);
  EXPECT_EQ(engOf(*app).ORB.entries.size(), 6u);
  EXPECT_EQ(engOf(*app).ORB.officer, "");
  EXPECT_EQ(fuelOf(*app).days.size(), 6u);
}

// Rounds dated more than 13 months back stay in soundings.json after a load (the newest is always
// held); windows, rounds by id, the bunker list and saves answer as with every round held.
TEST_F(EngineWindows, RoundsLeftInTheFileAnswerAsHeld) {
  setClock(*parseRFC3339("2027-06-01T10:00:00Z"));
  {
    std::lock_guard lock(app->mu);
    ASSERT_TRUE(app->save("soundings.json"));
  }
  const char* queries[] = {"",
                           "limit=2",
                           "limit=3&offset=1",
                           "limit=2&offset=5",
                           "offset=6",
                           "limit=0",
                           "from=2026-03-02&to=2026-03-05",
                           "from=2026-03-04&to=2026-03-04",
                           "to=2026-03-04&limit=2&offset=1",
                           "from=2026-03-06"};
  const auto answers = [&] {
    std::map<std::string, Json> out;
    for (const char* q : queries) out[q] = json("GET", std::string("/api/eng/rounds?") + q);
    out["round r5"] = json("GET", "/api/eng/round?id=r5");
    out["rob r4"] = json("GET", "/api/eng/rob?id=r4");
    out["rob"] = json("GET", "/api/eng/rob");
    out["bunkers"] = json("GET", "/api/eng/bunkers");
    return out;
  };
  const auto reload = [this] {
    std::lock_guard lock(app->mu);
    loadEngine(*app);
    return engOf(*app).RoundsCold.size();
  };
  const std::map<std::string, Json> held = answers();
  const std::string before = readFile(data + "/soundings.json").value();
  ASSERT_EQ(reload(), 5u);
  for (const auto& [q, j] : answers()) {
    SCOPED_TRACE(q);
    EXPECT_EQ(j, held.at(q));
  }

  // A new round is saved with every old round's text as it was.
  (void)json(
      "POST", "/api/eng/rounds",
      R"({"round":{"date":"2027-05-30","time":"08:00","lines":[{"tank":"t1","reading":50}]}})");
  const std::string after = readFile(data + "/soundings.json").value();
  const std::vector<std::string_view> was = memberItems(before, "").value(),
                                      cur = memberItems(after, "").value();
  ASSERT_EQ(cur.size(), 7u);
  EXPECT_EQ(std::vector(cur.begin() + 2, cur.end()), std::vector(was.begin() + 1, was.end()));
  const Json whole = json("GET", "/api/eng/rounds");
  ASSERT_EQ(whole["rounds"].size(), 7u);
  EXPECT_EQ(reload(), 6u);  // the new round is now the one held
  EXPECT_EQ(json("GET", "/api/eng/rounds"), whole);

  // Deleting an old round takes the old ones back in; the file keeps the others.
  (void)json("POST", "/api/eng/rounds", R"({"delete":"r4"})");
  {
    std::lock_guard lock(app->mu);
    EXPECT_TRUE(engOf(*app).RoundsCold.empty());
  }
  EXPECT_EQ(reload(), 5u);
  EXPECT_EQ(ids(json("GET", "/api/eng/rounds")["rounds"]).size(), 6u);
  EXPECT_EQ(jsonParse(call("GET", "/api/eng/round?id=r4").body).value()["error"]["code"],
            "eng_gone");
}

// A round dated before the 13 months that a newer round follows in the file stays held with
// it; only the sorted tail behind them is left in the file, and each held round reads whole.
TEST_F(EngineWindows, RoundsLoadHoldWhatPrecedesTheNewestOldOne) {
  setClock(*parseRFC3339("2027-06-01T10:00:00Z"));
  std::vector<SoundRound> file;
  {
    std::lock_guard lock(app->mu);
    file = engOf(*app).Rounds;  // r1 .. r6, 2026-03-06 back to 2026-03-01
  }
  file[0].date = "2027-05-20";
  file[0].when = *parseRFC3339("2027-05-20T08:00:00Z");
  file[2].date = "2027-05-10";
  file[2].when = *parseRFC3339("2027-05-10T08:00:00Z");
  file[1].lines = {{.tank = "t1", .reading = 42}};
  file[1].note = "old, held";
  ASSERT_TRUE(saveJSON("soundings.json", file));
  std::lock_guard lock(app->mu);
  loadEngine(*app);
  const EngState& e = engOf(*app);
  EXPECT_EQ(Json(e.Rounds), Json(std::vector(file.begin(), file.begin() + 3)));
  std::vector<std::string> cold;
  for (const ColdRecs::Item& it : e.RoundsCold.items()) cold.push_back(it.id + " " + it.date);
  EXPECT_EQ(cold, (std::vector<std::string>{"r4 2026-03-04", "r5 2026-03-02", "r6 2026-03-01"}));
}

// A soundings.json that does not read as a whole is set aside, although its rounds are decoded
// one by one; an empty one reads as no rounds.
TEST_F(EngineWindows, ARoundsFileIsReadAsAWhole) {
  const std::string round = R"({"id":"a","date":"2026-03-01","when":"2026-03-01T08:00:00Z"})";
  const struct {
    std::string text;
    int rounds;  // -1: does not read
  } cases[] = {
      {"[" + round + "]", 1},
      {" [\n " + round + " ,\n" + round + "\n]\n", 2},
      {"[]", 0},
      {" [ ]\n", 0},
      {"null", 0},
      {"[{}, 1]", 2},  // what is no object reads as an empty round, as it always did
      {"[" + round + "] x", -1},
      {"[" + round + "],", -1},
      {"[" + round + ",", -1},
      {"[" + round + ",]", -1},
      {R"([{"id":"a","lines":"x"}])", -1},
      {"[" + round + R"(,{"id":)" + "]", -1},
      {R"({"rounds":[]})", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(writeSync(data + "/soundings.json", c.text));
    std::lock_guard lock(app->mu);
    loadEngine(*app);
    EXPECT_EQ(int(engOf(*app).Rounds.size()), std::max(c.rounds, 0));
    EXPECT_EQ(readFile(data + "/soundings.json").has_value(), c.rounds >= 0);
    std::error_code ec;
    for (const auto& f : std::filesystem::directory_iterator(data, ec))
      if (f.path().filename().string().starts_with("soundings.json.broken-"))
        std::filesystem::remove(f.path(), ec);
  }
}

}  // namespace
}  // namespace brinmar
