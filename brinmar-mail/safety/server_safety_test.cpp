/*
 * Sends requests through the real route table and compares replies, files in the data folder and
 * in-memory registers. The fixtures build on each other: one adds probe routes for the shared
 * frame, the next fixes a ship, a crew and a clock, and the last adds the assistant's settings.
 * Tests share the App with the served routes, so whatever they read or seed directly is done under
 * app->mu, in a block that closes before the next request, because the routes take that lock
 * themselves. Expected dates, levels and counts hang on the fixed day, 20 March 2025.
 */
#include "safety/server_safety.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <thread>

#include "ai/ai.h"
#include "core/coldrecs.h"
#include "core/routes_test_util.h"
#include "core/settings.h"
#include "core/state.h"
#include "crew/crew.h"
#include "platform/files.h"
#include "platform/secret.h"
#include "platform/test_ai.h"
#include "platform/test_env.h"
#include "reports/report.h"
#include "reports/xlsx.h"
#include "safety/rest_csv.h"
#include "safety/safety.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;

// A probe document route and a probe change route on the served handler.
class SafetyFrame : public RouteTest {
 protected:
  void SetUp() override {
    RouteTest::SetUp();
    (void)s->handler();
    s->route("/api/safety/probe/doc", [](const httplib::Request& req, httplib::Response& res) {
      // The name passes through uscore first, so one probe covers both the name rule and the
      // sending: an empty `name` arrives here as "draft".
      safetyFileOut(res, req, uscore(req.get_param_value("name")), req.get_param_value("ext"),
                    "bytes");
    });
    s->route("/api/safety/probe/change",
             safetyChange([this](const httplib::Request&, httplib::Response& res) {
               // safetyOf and safetySaved work on shared state and expect the caller to hold the
               // lock, so it is taken before the change and kept until the save has ended.
               std::lock_guard lock(app->mu);
               ++changes;
               // The value tells which call made it: the first POST leaves 11, the second 12. It
               // is set before the save, so a failed write leaves memory one step ahead of the
               // file.
               safetyOf(*app).lsa.dueSoon = 10 + changes;
               // safetySaved has already written the error reply when it returns false; going on
               // would overwrite that reply with "{}".
               if (!safetySaved(res, *app, {"lsa.json"})) return;
               res.set_content("{}", "application/json");
             }));
  }
  int changes = 0;
};

TEST_F(SafetyFrame, DocumentsAreShownOrDownloaded) {
  struct Case {
    const char* query;
    const char* type;
    const char* disposition;
  };
  // `download` counts for a PDF and just with the value "1", so "yes" still shows it in place.
  // "M%2FV%20%20Blue%20Heron" decodes to "M/V  Blue Heron": the slash and both blanks become
  // underscores, with no merging of the two blanks.
  const Case cases[] = {
      {"name=Drill%20report&ext=.pdf", "application/pdf", ""},
      {"name=Drill%20report&ext=.pdf&download=1", "application/pdf",
       "attachment; filename=\"Drill_report.pdf\"; filename*=UTF-8''Drill_report.pdf"},
      {"name=Drill%20report&ext=.pdf&download=yes", "application/pdf", ""},
      {"name=M%2FV%20%20Blue%20Heron&ext=.xlsx",
       "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
       "attachment; filename=\"M_V__Blue_Heron.xlsx\"; filename*=UTF-8''M_V__Blue_Heron.xlsx"},
      {"name=&ext=.csv", "text/csv",
       "attachment; filename=\"draft.csv\"; filename*=UTF-8''draft.csv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    const httplib::Response r = call("GET", std::string("/api/safety/probe/doc?") + c.query);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "bytes");
    // Compares the start of the header alone, so a charset added after the type does not matter.
    EXPECT_EQ(r.get_header_value("Content-Type").substr(0, strlen(c.type)), c.type);
    // get_header_value answers an empty string for a header that is not there, so "" in a case
    // means the document has no Content-Disposition.
    EXPECT_EQ(r.get_header_value("Content-Disposition"), c.disposition);
  }
}

TEST_F(SafetyFrame, ChangeRoutesTakeOnlyPost) {
  httplib::Response r = call("GET", "/api/safety/probe/change");
  EXPECT_EQ(r.status, 405);
  EXPECT_EQ(r.body, "method not allowed\n");
  // The counter proves that the 405 came before the wrapped handler, not after it had made its
  // change.
  EXPECT_EQ(changes, 0);
  r = call("POST", "/api/safety/probe/change", "{}");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(changes, 1);
  // Read back from the file, not from memory: 10 plus the first change gives 11.
  EXPECT_EQ(jsonParse(readFile(data + "/lsa.json").value_or(""))->value("dueSoon", 0), 11);

  // A failed write is answered as such; memory keeps the change.
  TestDir standin{"standin"};
  EnvGuard env;
  env.set("BRINMAR_STANDIN", standin.path().string());
  // The switch file in this folder makes the next store write fail, which is how a disk error is
  // produced without touching the data folder.
  ASSERT_TRUE(writeSync((standin.path() / std::string(kStoreFailSwitch)).string(), ""));
  EXPECT_EQ(errCode("POST", "/api/safety/probe/change", "{}"), "write_fail");
  // Taken after the request has returned; the probe route locks the same mutex, and holding it
  // across the call would block both.
  std::lock_guard lock(app->mu);
  // 12 is 10 plus the second change: memory moved on although lsa.json still holds 11.
  EXPECT_EQ(safetyHold(*app).safety->lsa.dueSoon, 12);
}

// The demo day of the safety routes: 20 March 2025 on MV Northern Tern (UTC+3), two crew
// members with an empty rest day on that date.
class SafetyRoutes : public RouteTest {
 protected:
  void SetUp() override {
    RouteTest::SetUp();
    // 10:00 UTC is 13:00 ship's time at 180 minutes east, so the date is 20 March in both zones
    // and no expected value depends on which of them a route uses.
    setClock(*parseRFC3339("2025-03-20T10:00:00Z"));
    std::lock_guard lock(app->mu);
    app->profile.vessel = "Northern Tern";
    app->profile.tz = 180;
    app->profile.master = "J. Smith";
    crewOf(*app).crew = {{.id = "crew-05", .family = "Petrov", .given = "Ivan", .rank = "AB"},
                         {.id = "crew-06", .family = "Sidorov", .given = "Oleg", .rank = "OS"}};
    RestStore& rest = restOf(*app);
    // A day is 48 characters, one for each half hour from 00:00, and '0' is rest. Cell index is
    // hour times two, so 12:00 is cell 24.
    for (const char* id : {"crew-05", "crew-06"})
      EXPECT_TRUE(rest.setDay(id, "2025-03-20", RestDay{.c = std::string(48, '0')}));
  }
  // Takes the lock itself, so call it between requests and never inside a block that already holds
  // app->mu.
  std::string cells(const std::string& id) {
    std::lock_guard lock(app->mu);
    return restOf(*app).days[id]["2025-03-20"].c;
  }
  bool onDisk(const std::string& name) { return fs::exists(data + "/" + name); }
};

// One record goes through its whole life, and the rest cells are compared after the steps: marks
// must follow the drill when it moves, go when marking is switched off and go again when the
// record is deleted.
TEST_F(SafetyRoutes, DrillRecordMarksMovesAndDeletes) {
  // Holds two odd values on purpose: zone 900 is outside the accepted range, and crew-99 is not on
  // the crew list.
  const std::string fire =
      R"({"rec":{"type":"fire","date":"2025-03-20","time":"12:00","min":45,"tz":900,)"
      R"("att":["crew-05","crew-06","crew-99"],"markRest":true}})";
  Json j = json("POST", "/api/drills/rec", fire);
  // Counts the people whose rest day was marked, not the names sent: three attend, but crew-99 is
  // nobody on the list.
  EXPECT_EQ(j["marked"], 2);
  ASSERT_EQ(j["recs"].size(), 1u);
  const std::string id = j["recs"][0]["id"];
  EXPECT_EQ(j["saved"], id);
  EXPECT_EQ(j["recs"][0]["tz"], 180);  // outside -720..840: the profile's zone
  // 12:00 is cell 24. The 45 minutes fill it and half of cell 25, and a cell touched in part is
  // marked whole, so two cells carry '2'.
  EXPECT_EQ(cells("crew-05").substr(24, 2), "22");
  EXPECT_TRUE(onDisk("drills.json"));
  EXPECT_TRUE(onDisk("rest.json"));

  // Moved to 14:00: unmarked and marked again in one request.
  Json rec = j["recs"][0];
  // `rec` still has the id from the reply, which is what makes this a change of the stored record
  // and not a second drill.
  rec["time"] = "14:00";
  j = json("POST", "/api/drills/rec", Json{{"rec", rec}}.dump());
  EXPECT_EQ(j["marked"], 2);
  EXPECT_EQ(j["saved"], id);
  std::string want(48, '0');
  // 14:00 is cell 28. Comparing all 48 cells also proves that the old marks in cells 24 and 25
  // were cleared.
  want[28] = want[29] = '2';
  EXPECT_EQ(cells("crew-05"), want);

  rec["time"] = "14:00";
  rec["markRest"] = false;  // switched off: only unmarked
  j = json("POST", "/api/drills/rec", Json{{"rec", rec}}.dump());
  EXPECT_EQ(j["marked"], 0);
  EXPECT_EQ(cells("crew-06"), std::string(48, '0'));

  // Marks the cells again so that the delete further down has something to clear.
  rec["markRest"] = true;
  (void)json("POST", "/api/drills/rec", Json{{"rec", rec}}.dump());
  // Deleting an unknown id is no error: the reply is the unchanged list with an empty `saved`.
  j = json("POST", "/api/drills/rec", R"({"delete":"nope"})");
  EXPECT_EQ(j["recs"].size(), 1u);
  EXPECT_EQ(j["saved"], "");
  j = json("POST", "/api/drills/rec", R"({"delete":")" + id + R"("})");
  EXPECT_TRUE(j["recs"].empty());
  EXPECT_EQ(cells("crew-05"), std::string(48, '0'));

  // The date has the right form but is not in the calendar, so checking the pattern alone would
  // let it through.
  EXPECT_EQ(errCode("POST", "/api/drills/rec", R"({"rec":{"type":"fire","date":"2025-02-30"}})"),
            "bad_request");
  EXPECT_EQ(errCode("POST", "/api/drills/rec", R"({"rec":{"type":"nope","date":"2025-03-20"}})"),
            "bad_request");
  EXPECT_EQ(errCode("POST", "/api/drills/rec", "{"), "bad_request");
  EXPECT_EQ(call("GET", "/api/drills/rec").status, 405);
  EXPECT_TRUE(json("GET", "/api/drills")["recs"].empty());
}

TEST_F(SafetyRoutes, DrillViewAndTypes) {
  (void)json("POST", "/api/drills/rec",
             R"({"rec":{"type":"fire","date":"2025-03-05","att":["crew-05","gone-1"]}})");
  (void)json("POST", "/api/drills/rec",
             R"({"rec":{"type":"fire","date":"2025-03-12","att":["crew-05"]}})");
  Json v = json("GET", "/api/drills");
  // Attendance keeps the latest date for a person and kind: crew-05 was at the fire drills of 5
  // and 12 March, so the 12th stands.
  EXPECT_EQ(v["attendance"]["crew-05"]["fire"], "2025-03-12");
  EXPECT_EQ(v["attendance"]["gone-1"]["fire"], "2025-03-05");  // no longer on the list
  EXPECT_EQ(v["crew"][0], (Json{{"id", "crew-05"},
                                {"name", "Ivan Petrov"},
                                {"family", "Petrov"},
                                {"given", "Ivan"},
                                {"rank", "AB"}}));
  EXPECT_EQ(v["rule25"]["departed"], false);
  EXPECT_EQ(v["today"], "2025-03-20");
  EXPECT_EQ(v["tz"], 180);
  EXPECT_EQ(v["master"], "J. Smith");
  ASSERT_EQ(v["scenarios"]["fire"].size(), 4u);  // every sample of a kind, in table order
  EXPECT_EQ(v["scenarios"]["fire"][1].get<std::string>().substr(0, 19), "Fire in the galley ");
  EXPECT_EQ(v["plan"].size(), 10u);

  // Four entries are sent and two survive: "fire" with its name trimmed, and the own drill. The
  // second "fire" repeats a key and the blank name is nothing after trimming, so both are dropped.
  v = json("POST", "/api/drills/types",
           R"({"types":[{"key":"fire","name":"  Fire  ","months":2},{"key":"fire","name":"Dup"},)"
           R"({"name":"   "},{"name":"Own drill","ref":")" +
               std::string(200, 'r') + R"("}]})");
  // 2 kept entries plus the 9 built-ins that were not sent make 11; a built-in kind cannot be lost
  // by leaving it out.
  ASSERT_EQ(v["types"].size(), 11u);  // the 9 built-ins left out come back
  EXPECT_EQ(v["types"][0]["name"], "Fire");
  EXPECT_EQ(v["types"][0]["months"], 2);
  const std::string own = v["types"][1]["key"];
  // An entry sent without a key is given one: 'c' and eight more characters.
  EXPECT_EQ(own.size(), 9u);
  EXPECT_EQ(own[0], 'c');
  // 200 characters were sent; a long reference is cut to 160, not refused.
  EXPECT_EQ(v["types"][1]["ref"].get<std::string>().size(), 160u);
  v = json("POST", "/api/drills/types", R"({"reset":true})");
  // Reset drops the own kind and the edits: back to 10 types, with "Fire drill" due every month
  // again instead of every 2.
  ASSERT_EQ(v["types"].size(), 10u);
  EXPECT_EQ(v["types"][1]["name"], "Fire drill");
  EXPECT_EQ(v["types"][1]["months"], 1);
}

// Five drills, stored out of date order (an edited date keeps its place): a window answers the
// records of its days newest first, paged; the plan still sees them all.
TEST_F(SafetyRoutes, DrillViewAnswersItsWindow) {
  const std::pair<const char*, const char*> made[] = {{"fire", "2025-01-31"},
                                                      {"fire", "2025-03-01"},
                                                      {"abandon", "2025-02-01"},
                                                      {"fire", "2025-02-28"},
                                                      {"security", "2024-12-31"}};
  std::map<std::string, std::string> idOf;  // date → id
  for (const auto& [kind, date] : made)
    idOf[date] =
        json("POST", "/api/drills/rec",
             Json{{"rec", {{"type", kind}, {"date", date}, {"att", {"crew-05"}}}}}.dump())["saved"];
  {
    std::lock_guard lock(app->mu);
    // Reversing puts the oldest record first, so a window that is newest first can come from
    // sorting alone and not from the stored order.
    std::reverse(safetyOf(*app).drills.recs.begin(), safetyOf(*app).drills.recs.end());
  }
  const Json whole = json("GET", "/api/drills");
  ASSERT_EQ(whole["recs"].size(), 5u);
  EXPECT_EQ(whole["recs"][0]["date"], "2024-12-31");  // stored order, as before
  EXPECT_FALSE(whole.contains("recsN"));
  EXPECT_FALSE(whole.contains("lastRecs"));

  struct Case {
    const char* query;
    std::vector<std::string> dates;  // of the page, in reply order
    size_t inDays;
  };
  // inDays counts the records in the date range before paging. January to March holds four, newest
  // first 1 March, 28 February, 1 February and 31 January; offset 1 with limit 1 answers 28
  // February while the count stays 4. An offset past the end is an empty page, not an error.
  const Case cases[] = {
      {"limit=2", {"2025-03-01", "2025-02-28"}, 5},
      {"offset=2&limit=2", {"2025-02-01", "2025-01-31"}, 5},
      {"offset=4&limit=2", {"2024-12-31"}, 5},
      {"offset=9", {}, 5},
      {"limit=0", {}, 5},  // the register without its records
      {"from=2025-02-01&to=2025-02-28", {"2025-02-28", "2025-02-01"}, 2},  // both ends held
      {"from=2025-02-01", {"2025-03-01", "2025-02-28", "2025-02-01"}, 3},
      {"to=2025-01-31", {"2025-01-31", "2024-12-31"}, 2},
      {"from=2025-02-02&to=2025-02-27", {}, 0},
      {"from=2025-01-01&to=2025-03-31&offset=1&limit=1", {"2025-02-28"}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    const Json v = json("GET", std::string("/api/drills?") + c.query);
    std::vector<std::string> got;
    for (const Json& r : v["recs"]) got.push_back(r["date"]);
    EXPECT_EQ(got, c.dates);
    EXPECT_EQ(v["recsN"], c.inDays);
    // The plan and attendance are worked out from every record, so they equal those of the
    // unwindowed reply even when the page is empty.
    EXPECT_EQ(v["plan"], whole["plan"]);
    EXPECT_EQ(v["attendance"], whole["attendance"]);
    // The plan's latest fire and abandon drills, page or not.
    EXPECT_EQ(v["lastRecs"].size(), 3u);
    ASSERT_TRUE(v["lastRecs"].contains(idOf["2025-03-01"]));
    EXPECT_EQ(v["lastRecs"][idOf["2025-03-01"]]["date"], "2025-03-01");
  }

  // A change answers the window of its own query.
  const Json changed = json("POST", "/api/drills/rec?limit=1",
                            Json{{"rec", {{"type", "fire"}, {"date", "2025-03-10"}}}}.dump());
  ASSERT_EQ(changed["recs"].size(), 1u);
  EXPECT_EQ(changed["recs"][0]["date"], "2025-03-10");
  // Five records plus the one just added; recsN is the full count though the page holds one.
  EXPECT_EQ(changed["recsN"], 6);
  EXPECT_EQ(json("POST", "/api/drills/types?limit=3", "{}")["recs"].size(), 3u);

  // One reason for refusal in each: a day not in the calendar, a date in another form, a range
  // that ends before it starts, a limit too high, a limit that is no number, a negative offset.
  for (const std::string q : {"from=2025-02-30", "to=1.3.2025", "from=2025-03-02&to=2025-03-01",
                              "limit=1001", "limit=x", "offset=-1"}) {
    SCOPED_TRACE(q);
    const httplib::Response r = call("GET", "/api/drills?" + q);
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(jsonParse(r.body).value_or(Json())["error"]["code"], "bad_window");
  }
  // A refused window changes nothing.
  EXPECT_EQ(
      errCode("POST", "/api/drills/rec?limit=1001", R"({"delete":")" + idOf["2025-03-01"] + "\"}"),
      "bad_window");
  // Still 6: the window is judged before the delete is carried out, although the id sent does
  // exist.
  EXPECT_EQ(json("GET", "/api/drills")["recs"].size(), 6u);
}

// Records older than 13 months stay in drills.json after a load; every view, window, report
// and save answers as with all of them held.
TEST_F(SafetyRoutes, DrillsLeftInTheFileAnswerAsHeld) {
  // With today at 20 March 2025, 13 months back is 20 February 2024. Five of the seven are older
  // and stay in the file; those of 2024-06-01 and 2025-03-01 are held. Two share the date
  // 2023-11-30, so the order of equal dates is tested as well.
  const std::pair<const char*, const char*> made[] = {
      {"fire", "2022-05-10"},    {"abandon", "2023-01-15"}, {"security", "2023-11-30"},
      {"fire", "2024-01-31"},    {"fire", "2024-06-01"},    {"abandon", "2025-03-01"},
      {"enclosed", "2023-11-30"}};
  // The kind is part of the key because two records have the same date and would otherwise
  // overwrite each other here.
  std::map<std::string, std::string> idOf;  // kind and date → id
  for (const auto& [kind, date] : made) {
    const Json att = std::string(kind) == "abandon" ? Json{"crew-06"} : Json{"crew-05", "crew-77"};
    idOf[std::string(kind) + date] =
        json("POST", "/api/drills/rec",
             Json{{"rec", {{"type", kind}, {"date", date}, {"time", "10:00"}, {"att", att}}}}
                 .dump())["saved"];
  }
  const char* queries[] = {"",
                           "limit=2",
                           "offset=1&limit=3",  // held, then left in the file
                           "offset=4&limit=5",
                           "limit=0",
                           "from=2023-01-01&to=2023-12-31",
                           "to=2023-06-30",
                           "from=2024-01-31",
                           "from=2021-01-01&to=2021-12-31"};
  const auto answers = [&] {
    std::map<std::string, Json> out;
    for (const char* q : queries) out[q] = json("GET", std::string("/api/drills?") + q);
    return out;
  };
  // Drops the registers from memory, so the safetyOf call reads the files again. Whatever was not
  // saved before is lost. Returns how many drill records were left in the file.
  const auto reload = [this] {
    std::lock_guard lock(app->mu);
    safetyHold(*app).safety.reset();
    return safetyOf(*app).drills.cold.size();
  };
  // The baseline, taken while all seven records are still in memory; it must come before the first
  // reload.
  const std::map<std::string, Json> held = answers();
  ASSERT_EQ(held.at("")["recs"].size(), 7u);
  const std::string before = readFile(data + "/drills.json").value();

  ASSERT_EQ(reload(), 5u);  // dated before 2024-02-20
  const std::map<std::string, Json> left = answers();
  for (const char* q : queries) {
    SCOPED_TRACE(q);
    // Compares whole replies, so counts, plan and attendance must match too, not just the records
    // of the page.
    EXPECT_EQ(left.at(q), held.at(q));
  }
  const Json report = json("GET", "/api/drills/report?id=" + idOf["fire2022-05-10"]);
  EXPECT_EQ(report["name"], "Drill_report_Fire_drill_2022-05-10");

  // A new record is saved with every old record's text as it was.
  (void)json("POST", "/api/drills/rec", R"({"rec":{"type":"fire","date":"2025-03-19"}})");
  // Collects the raw text of the old records, unparsed, so that even a changed key order or
  // spacing would show. Dates written year first sort as text, which is why a plain string
  // comparison finds the old ones.
  const auto oldTexts = [](const std::string& text) {
    std::vector<std::string> out;
    const std::vector<std::string_view> items = memberItems(text, "recs").value();
    for (std::string_view item : items)
      if (jsonParse(item).value()["date"].get<std::string>() < "2024-02-20") out.emplace_back(item);
    return out;
  };
  const std::string after = readFile(data + "/drills.json").value();
  EXPECT_EQ(oldTexts(after), oldTexts(before));
  EXPECT_EQ(memberItems(after, "recs")->size(), 8u);
  EXPECT_EQ(json("GET", "/api/drills")["recs"].size(), 8u);
  ASSERT_EQ(reload(), 5u);  // the new file indexes the same way
  // The new record of 19 March is the newest and moves the others down by one, so offset 5 now
  // begins where offset 4 began before.
  const Json page = json("GET", "/api/drills?offset=5&limit=5");
  EXPECT_EQ(page["recs"], held.at("offset=4&limit=5")["recs"]);
  EXPECT_EQ(page["recsN"], 8);

  // A change of an old record takes the old ones back in and keeps every record.
  Json rec = json("GET", "/api/drills?from=2022-05-10&to=2022-05-10")["recs"][0];
  rec["place"] = "Bridge";
  (void)json("POST", "/api/drills/rec", Json{{"rec", rec}}.dump());
  {
    std::lock_guard lock(app->mu);
    // Changing one old record brings all the old ones into memory; none is left waiting in the
    // file until the next load.
    EXPECT_TRUE(safetyOf(*app).drills.cold.empty());
  }
  const Json whole = json("GET", "/api/drills");
  ASSERT_EQ(whole["recs"].size(), 8u);
  EXPECT_EQ(whole["recs"][7]["place"], "Bridge");
  // The edited drill keeps its date of 2022, so after a reload it is again among the five left in
  // the file.
  ASSERT_EQ(reload(), 5u);
  EXPECT_EQ(json("GET", "/api/drills"), whole);
}

TEST_F(SafetyRoutes, DrillReportAndAttach) {
  const std::string id =
      json("POST", "/api/drills/rec",
           R"({"rec":{"type":"fire","date":"2025-03-20","time":"12:00"}})")["saved"];
  Json j = json("GET", "/api/drills/report?id=" + id);
  EXPECT_EQ(j["subject"], "MV NORTHERN TERN - Fire drill report - 20 Mar 2025");
  EXPECT_EQ(j["name"], "Drill_report_Fire_drill_2025-03-20");
  EXPECT_NE(j["text"].get<std::string>().find("Fire drill"), std::string::npos);
  EXPECT_EQ(errCode("GET", "/api/drills/report?id=nope"), "item_gone");

  httplib::Response r = call("GET", "/api/drills/report?format=pdf&id=" + id);
  EXPECT_TRUE(r.body.starts_with("%PDF"));
  EXPECT_EQ(r.get_header_value("Content-Disposition"), "");
  r = call("GET", "/api/drills/report?format=pdf&download=1&id=" + id);
  EXPECT_NE(
      r.get_header_value("Content-Disposition").find("Drill_report_Fire_drill_2025-03-20.pdf"),
      std::string::npos);

  j = json("POST", "/api/drills/attach", R"({"id":")" + id + R"("})");
  ASSERT_EQ(j["files"].size(), 1u);
  EXPECT_EQ(j["files"][0]["name"], "Drill_report_Fire_drill_2025-03-20.pdf");
  struct stat st {};
  ASSERT_EQ(::stat((data + "/work/safety/Drill_report_Fire_drill_2025-03-20.pdf").c_str(), &st), 0);
  // The mask removes the file type bits that st_mode also carries and leaves the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  // A body that cannot be parsed counts as one without an id, so the answer is "item_gone" and not
  // "bad_request".
  EXPECT_EQ(errCode("POST", "/api/drills/attach", "{"), "item_gone");

  // The folder in the way of the file: the write fails and says so.
  fs::remove_all(data + "/work/safety");
  // A directory with the document's own name: a file cannot be written over it, which forces the
  // error.
  fs::create_directories(data + "/work/safety/Drill_report_Fire_drill_2025-03-20.pdf");
  EXPECT_EQ(errCode("POST", "/api/drills/attach", R"({"id":")" + id + R"("})"), "write_fail");
}

TEST_F(SafetyRoutes, LSARegister) {
  Json v = json("GET", "/api/lsa");
  EXPECT_TRUE(v["items"].empty());
  EXPECT_TRUE(v["logs"].empty());
  EXPECT_EQ(v["weekly"].size(), 5u);
  EXPECT_EQ(v["monthly"].size(), 12u);
  EXPECT_EQ(v["insp"]["weekly"]["level"], "never");
  EXPECT_EQ(v["insp"]["monthly"]["level"], "never");
  EXPECT_EQ(v["templates"].size(), 26u);
  EXPECT_EQ(v["dueSoon"], 30);

  EXPECT_EQ(errCode("POST", "/api/lsa/item", R"({"item":{"name":"   "}})"), "lsa_name");
  // The refusal comes before anything is saved, so the register file does not even exist yet.
  EXPECT_FALSE(onDisk("lsa.json"));
  // The item takes its worst task's level. Annual service last done on 2024-02-01 fell due on
  // 2025-02-01, before today, while the second task is not due until 2026; together they give
  // "overdue".
  v = json("POST", "/api/lsa/item",
           R"({"item":{"id":"i1","name":"Liferaft 1","cat":"lsa","location":"Bridge deck",)"
           R"("qty":1,"tasks":[{"name":"Annual service","months":12,"last":"2024-02-01"},)"
           R"({"name":"HRU","due":"2026-01-01"}]}})");
  ASSERT_EQ(v["items"].size(), 1u);
  EXPECT_EQ(v["items"][0]["level"], "overdue");
  (void)json("POST", "/api/lsa/item", R"({"item":{"id":"i2","name":"Extinguisher","cat":"ffe"}})");
  v = json("POST", "/api/lsa/item", R"({"item":{"id":"i1","name":"Liferaft No. 1","tasks":[]}})");
  ASSERT_EQ(v["items"].size(), 2u);  // replaced in place

  EXPECT_EQ(errCode("POST", "/api/lsa/log", R"({"log":{"kind":"daily","date":"2025-03-20"}})"),
            "bad_request");
  v = json("POST", "/api/lsa/log", R"({"log":{"id":"l1","kind":"weekly","date":"2025-03-18"}})");
  EXPECT_EQ(v["insp"]["weekly"]["level"], "ok");
  v = json("POST", "/api/lsa/log", Json{{"delete", v["logs"][0]["id"]}}.dump());
  EXPECT_TRUE(v["logs"].empty());

  // An empty list sent on purpose clears the weekly checks. A check with Russian text alone uses
  // it as its text, 500 characters are cut to 400, and a dueSoon of 181 is out of range and
  // ignored, so 30 stays.
  v = json("POST", "/api/lsa/settings",
           R"({"weekly":[],"monthly":[{"ru":"Только русский"},{"text":")" + std::string(500, 'x') +
               R"("}],"dueSoon":181})");
  EXPECT_TRUE(v["weekly"].empty());
  ASSERT_EQ(v["monthly"].size(), 2u);
  EXPECT_EQ(v["monthly"][0]["text"], "Только русский");
  EXPECT_EQ(v["monthly"][0]["id"].get<std::string>().size(), 7u);
  EXPECT_EQ(v["monthly"][1]["text"].get<std::string>().size(), 400u);
  EXPECT_EQ(v["dueSoon"], 30);
  v = json("POST", "/api/lsa/settings", R"({"dueSoon":-4})");
  EXPECT_TRUE(v["weekly"].empty());  // an absent list stays as it is
  EXPECT_EQ(v["dueSoon"], 30);
  // Reset and a new value in one request: the lists go back to the defaults first, and the valid
  // 14 is still applied.
  v = json("POST", "/api/lsa/settings", R"({"reset":true,"dueSoon":14})");
  EXPECT_EQ(v["weekly"].size(), 5u);
  EXPECT_EQ(v["dueSoon"], 14);

  httplib::Response r = call("GET", "/api/lsa/register.xlsx");
  EXPECT_NE(r.get_header_value("Content-Disposition")
                .find("LSA_FFE_register_Northern_Tern_2025-03-20.xlsx"),
            std::string::npos);
  auto rows = ReadTable("r.xlsx", r.body);
  ASSERT_TRUE(rows);
  // Three rows of title, one of headings and one for each of the two items. The fire appliance
  // comes first although it was entered second.
  ASSERT_GE(rows->size(), 6u);
  EXPECT_EQ((*rows)[0][0], "LSA / FFE REGISTER - MV NORTHERN TERN");
  EXPECT_EQ((*rows)[3].size(), 13u);
  EXPECT_EQ((*rows)[3][0], "Category");
  EXPECT_EQ((*rows)[3][12], "Reference");
  EXPECT_EQ((*rows)[4][0], "FFE");  // no tasks: one row
  EXPECT_EQ((*rows)[4][5], "In service");
  EXPECT_EQ((*rows)[5][1], "Liferaft No. 1");
}

TEST_F(SafetyRoutes, SummaryAndReminders) {
  // Locks for itself, so it must be called outside the blocks below that hold app->mu. It goes
  // through the same two functions as the Today reply.
  const auto reminders = [this] {
    std::lock_guard lock(app->mu);
    std::vector<Reminder> out;
    safetyReminders(*app, safetySummary(*app), [&out](Reminder r) { out.push_back(r); });
    return out;
  };
  const auto find = [](const std::vector<Reminder>& rs, std::string_view code) {
    for (const Reminder& r : rs)
      if (r.code == code) return r;
    // A code not found gives an empty Reminder, so the comparison at the call fails with readable
    // values.
    return Reminder{};
  };
  {
    std::lock_guard lock(app->mu);
    // Clears the rest days of the fixture; the first checks need a ship where nobody keeps rest
    // records.
    restOf(*app).days.clear();
    for (const char* id : {"crew-07", "crew-08", "crew-09"})
      crewOf(*app).crew.push_back({.id = id, .family = id, .given = "N", .rank = "AB"});
    const safetySum s = safetySummary(*app);
    EXPECT_FALSE(s.restOn);  // nothing in 15 days: nothing counted
    EXPECT_TRUE(s.restMissing.empty());
    EXPECT_TRUE(Json(s).dump().starts_with(R"({"restOn":false,"restMissing":[],"restNC":0,)"));
    EXPECT_EQ(s.rule25of, 5);
    EXPECT_FALSE(s.rule25);  // no drill recorded yet

    RestStore& rest = restOf(*app);
    for (const std::string& d : dateSeq("2025-03-13", "2025-03-20")) {
      // Both people get the same cells on the 18th and 19th, one as work and one as drill. Cells
      // 16 to 44 are 29 half hours, 14.5 hours, which leaves 9.5 hours of rest against the 10
      // required.
      std::string work(48, '0'), drill(48, '0');
      if (d == "2025-03-18" || d == "2025-03-19") {
        std::fill(work.begin() + 16, work.begin() + 45, '1');  // 08:00-22:30
        std::fill(drill.begin() + 16, drill.begin() + 45, '2');
      }
      EXPECT_TRUE(rest.setDay("crew-05", d, {.c = work}));
      EXPECT_TRUE(rest.setDay("crew-06", d, {.c = drill}));  // excused: drills alone
    }
    LSAItem raft{.id = "i1", .name = "Liferaft 1", .status = "defect"};
    // The first task fell due on 2025-01-10, twelve months after it was done, and the second on 1
    // March: two overdue. The third, on 25 March, is within the 30 days of dueSoon and counts as
    // due.
    raft.tasks = {{.name = "Service", .months = 12, .last = "2024-01-10"},
                  {.name = "HRU", .due = "2025-03-01"},
                  {.name = "Check", .due = "2025-03-25"}};
    safetyOf(*app).lsa.items.push_back(raft);
    // A weekly round on 1 March is due again on the 8th, the date in the expected reminder.
    ASSERT_TRUE(safetyOf(*app).lsa.addLog({.id = "w1", .kind = "weekly", .date = "2025-03-01"}));
    // The one drill on record is from 10 January: over a month old, so the fire drill is overdue
    // and crew-05 counts as not drilled, along with the four who have no drill at all.
    DrillRec old{.type = "fire", .date = "2025-01-10", .att = {"crew-05"}};
    ASSERT_TRUE(safetyOf(*app).drills.put(crewOf(*app).crew, old));
  }
  std::vector<Reminder> rs = reminders();
  std::vector<std::string> ids;
  for (const Reminder& r : rs) ids.push_back(r.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"rest:miss:2025-03-19", "rest:nc:2025-03-20:3",
                                           "lsa:over:2025-03-20", "lsa:weekly:2025-03-08",
                                           "drill:over:2025-03-20", "drill:25:2025-03-20"}));
  EXPECT_EQ(find(rs, "r.restMiss").args,
            (std::vector<std::string>{"3", "N crew-07, N crew-08, N crew-09"}));
  EXPECT_EQ(find(rs, "r.restNC").args, (std::vector<std::string>{"3", "Ivan Petrov"}));
  EXPECT_EQ(find(rs, "r.restNC").action, "#/rest?date=2025-03-19");
  EXPECT_EQ(find(rs, "r.lsaOver").args, (std::vector<std::string>{"2", "Liferaft 1"}));
  EXPECT_EQ(find(rs, "r.lsaInsp").args, (std::vector<std::string>{"weekly", "2025-03-08"}));
  EXPECT_EQ(find(rs, "r.drillOver").args, (std::vector<std::string>{"1", "fire", "Fire drill"}));
  EXPECT_EQ(find(rs, "r.drill25").args, (std::vector<std::string>{"5", "5"}));
  EXPECT_EQ(find(rs, "r.drill25").level, "warn");
  {
    std::lock_guard lock(app->mu);
    const safetySum s = safetySummary(*app);
    EXPECT_EQ(s.restNCNames, std::vector<std::string>{"Ivan Petrov"});
    EXPECT_EQ(s.lsaDue, 1);
    EXPECT_EQ(s.lsaDefect, 1);
    EXPECT_EQ(s.lsaFirstDue, "2025-01-10");
    EXPECT_EQ(s.drillRecs, 1);
    // A departure 10 hours ago turns the warning into "bad"; at 30 hours, set below, it is "warn"
    // again, so the level depends on how recent the departure is.
    reportsOf(*app).reports.push_back(
        {.id = "r1", .type = "departure", .when = now().add(-std::chrono::hours(10))});
  }
  EXPECT_EQ(find(reminders(), "r.drill25").level, "bad");
  {
    std::lock_guard lock(app->mu);
    reportsOf(*app).reports[0].when = now().add(-std::chrono::hours(30));
  }
  EXPECT_EQ(find(reminders(), "r.drill25").level, "warn");

  // The Today reply carries the same summary and its reminders.
  {
    std::lock_guard lock(app->mu);
    app->profile.setupDone = true;
  }
  const Json today = json("GET", "/api/today");
  EXPECT_EQ(today["safety"]["restNC"], 3);  // r24 and gap on the 18th, gap on the 19th
  EXPECT_EQ(today["safety"].begin().key(), "restOn");
  int safetyRems = 0;
  for (const Json& r : today["reminders"])
    if (r["kind"] == "rest" || r["kind"] == "lsa" || r["kind"] == "drill") safetyRems++;
  // Two reminders each from rest, appliances and drills, the same six as in the list above.
  EXPECT_EQ(safetyRems, 6);
}

TEST_F(SafetyRoutes, ImportPreviewsAndStoresNothing) {
  // Sends a real multipart form over the socket, as the import takes no JSON body. A failed
  // transfer is reported and gives an empty response, so the checks after it fail too.
  const auto upload = [this](const httplib::MultipartFormDataItems& items) {
    httplib::Client c("127.0.0.1", listener.port());
    // A 32 MiB part can take a sanitizer build under load longer than the library's 5 s to send
    // and to read before the answer.
    c.set_write_timeout(std::chrono::seconds(60));
    c.set_read_timeout(std::chrono::seconds(60));
    httplib::Result r = c.Post("/api/rest/import", {{"X-BQX", token}}, items);
    EXPECT_TRUE(r) << httplib::to_string(r.error());
    return r ? *r : httplib::Response{};
  };
  const std::string sheet =
      "Name;Date;From;To\nPetrov I.;19.03.2025;08:00;12:00\n"
      "Sidorov;19.03.2025;08:00;12:00\n";
  httplib::Response r = upload({{"file", sheet, "rest.csv", ""},
                                {"crew", "crew-05", "", ""},
                                {"month", "2025-03", "", ""},
                                {"map", "{not json", "", ""}});
  ASSERT_EQ(r.status, 200) << r.body;
  Json j = *jsonParse(r.body);
  EXPECT_EQ(j["map"]["mode"], "times");
  // The file has two people but crew-05 was asked for: Petrov's row is read, and Sidorov's is
  // counted as someone else's. The unreadable `map` is ignored and the layout is guessed from the
  // headings.
  EXPECT_EQ(j["other"], 1);
  // 08:00 to 12:00 is cells 16 to 23. The ninth character taken is cell 24, which must still be
  // rest, so the end time is not counted as work.
  EXPECT_EQ(j["days"]["2025-03-19"].get<std::string>().substr(16, 9), "111111110");

  // A layout sent back wins; without a month field the ship's month is read.
  r = upload({{"file", sheet, "rest.csv", ""},
              {"map", R"({"head":0,"date":1,"mode":"periods","text":2,"name":-1})", "", ""}});
  j = *jsonParse(r.body);
  EXPECT_EQ(j["map"]["mode"], "periods");
  EXPECT_EQ(j["skipped"].size(), 2u);  // "08:00" alone is no range

  const auto code = [](const httplib::Response& r) {
    return jsonParse(r.body).value_or(Json())["error"].value("code", "") + "/" +
           jsonParse(r.body).value_or(Json())["error"].value("detail", "");
  };
  EXPECT_EQ(errCode("POST", "/api/rest/import", "{}"), "bad_request");  // not multipart
  EXPECT_EQ(code(upload({{"crew", "crew-05", "", ""}})), "bad_request/file");
  EXPECT_EQ(code(upload({{"file", "", "rest.csv", ""}})), "bad_request/file");
  // Just the code and the slash are compared, ten characters, because the detail after them may
  // vary.
  EXPECT_EQ(code(upload({{"file", "not a workbook", "rest.xlsx", ""}})).substr(0, 10),
            "table_bad/");
  std::string large = "Date;From;To\n";  // past the 1 MiB of a JSON body
  while (large.size() < (size_t(3) << 20)) large += "19.03.2025;08:00;12:00\n";
  r = upload({{"file", large, "large.csv", ""}});
  EXPECT_EQ(r.status, 200) << r.body.substr(0, 200);
  // One byte past 32 MiB, the smallest file that must be refused.
  r = upload({{"file", std::string((size_t(32) << 20) + 1, 'x'), "big.csv", ""}});
  EXPECT_EQ(code(r).substr(0, 10), "too_large/");
  EXPECT_FALSE(onDisk("rest.json"));
}

// A week of work 08:00-22:30 as a draft of crew-05.
Json longWeek() {
  std::string c(48, '0');
  // Cells 16 to 44, 14.5 hours a day without a break. The rest is 9.5 hours a day and 66.5 over
  // the seven days, so the limits for a day, for a week and for the longest stretch of work are
  // broken together.
  std::fill(c.begin() + 16, c.begin() + 45, '1');
  Json days = Json::object();
  for (const std::string& d : dateSeq("2025-03-10", "2025-03-16")) days[d] = {{"c", c}};
  return days;
}

TEST_F(SafetyRoutes, RestCheckJudgesADraftAndStoresNothing) {
  Json j = json(
      "POST", "/api/rest/check",
      Json{{"crew", "crew-05"}, {"month", "2025-03"}, {"days", longWeek()}, {"fix", true}}.dump());
  std::set<std::string> rules;
  // The same rule is broken on several days; the set reduces the issues to the rules concerned.
  for (const Json& i : j["issues"]) rules.insert(i["rule"]);
  EXPECT_EQ(rules, (std::set<std::string>{"gap", "r24", "r7"}));
  for (const Json& i : j["issues"])
    if (i["rule"] == "gap") EXPECT_EQ(i["val"], 14.5);
  EXPECT_FALSE(j["fixes"].empty());
  EXPECT_FALSE(j.contains("person"));  // the check object alone
  EXPECT_FALSE(onDisk("rest.json"));
  Json days = longWeek();
  // One cell short. A day must have exactly 48, and a draft is refused rather than filled up.
  days["2025-03-11"]["c"] = std::string(47, '0');
  EXPECT_EQ(errCode("POST", "/api/rest/check",
                    Json{{"crew", "crew-05"}, {"month", "2025-03"}, {"days", days}}.dump()),
            "bad_request");

  EXPECT_EQ(errCode("POST", "/api/rest/check", R"({"crew":"crew-05","days":{"2025-03-11":5}})"),
            "bad_request");  // a day that is no record
  const Json v = json("GET", "/api/rest?month=2024-02");
  EXPECT_EQ(v["dates"].size(), 29u);
  ASSERT_EQ(v["people"].size(), 2u);
  // Empty parts are sent as {} and [], never null, so a reader can loop over them without a check.
  EXPECT_EQ(v["people"][0]["days"], Json::object());
  EXPECT_EQ(v["people"][0]["missing"], Json::array());
  EXPECT_EQ(v["people"][0]["issues"], Json::array());
  EXPECT_EQ(v["people"][0]["tpl"], "w48");
  // A month that is not written as YYYY-MM is no error here; the ship's current month is used
  // instead.
  EXPECT_EQ(json("GET", "/api/rest?month=2025-3")["month"], "2025-03");
}

TEST_F(SafetyRoutes, RestMonthFixesAsTheLockedSearchFindsThem) {
  {
    std::lock_guard lock(app->mu);
    std::string c(48, '0');
    std::fill(c.begin() + 16, c.begin() + 45, '1');
    for (const std::string& d : dateSeq("2025-03-01", "2025-03-15"))
      EXPECT_TRUE(restOf(*app).setDay("crew-05", d, {.c = c}));
  }
  const Json j = json("GET", "/api/rest/month?crew=crew-05&month=2025-03");
  ASSERT_TRUE(j.contains("check")) << j.dump().substr(0, 300);
  EXPECT_EQ(j["check"]["fixes"].size(), 12u);
  EXPECT_EQ(j["check"]["fixes"].begin().key(), "2025-03-01");
  std::lock_guard lock(app->mu);
  // The same month worked out under the lock. Comparing it with the reply shows that the route
  // loses nothing by doing its search without holding it.
  const auto locked = restMonthOut(*app, "crew-05", "2025-03", nullptr, true);
  ASSERT_TRUE(locked);
  EXPECT_EQ(j, *locked);
}

TEST_F(SafetyRoutes, RestSaveChecksAllBeforeStoring) {
  const std::string ok(48, '0');
  struct Case {
    Json days;
    std::string detail;
  };
  // In the first case a good day stands before the bad one, which shows that a valid day is not
  // stored ahead of a refusal. The other cases are two bad days, a date not in the calendar and a
  // cell letter that is not accepted.
  const Case bad[] = {
      {{{"2025-03-18", {{"c", ok}}}, {"2025-03-19", {{"c", std::string(47, '0')}}}}, "2025-03-19"},
      {{{"2025-03-17", {{"c", std::string(47, '0')}}}, {"2025-03-19", {{"c", "x" + ok.substr(1)}}}},
       "2025-03-17"},  // the first bad key in date order
      {{{"2025-02-30", {{"c", ok}}}}, "2025-02-30"},
      {{{"2025-03-18", {{"c", "u" + ok.substr(1)}}}}, "2025-03-18"},
  };
  for (const Case& c : bad) {
    SCOPED_TRACE(c.days.dump());
    const httplib::Response r =
        call("POST", "/api/rest/save",
             Json{{"crew", "crew-05"}, {"month", "2025-03"}, {"days", c.days}}.dump());
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(jsonParse(r.body).value_or(Json())["error"].value("detail", ""), c.detail);
  }
  EXPECT_FALSE(onDisk("rest.json"));
  EXPECT_EQ(errCode("POST", "/api/rest/save", R"({"crew":"nobody","days":{}})"), "bad_request");

  {
    std::lock_guard lock(app->mu);
    // Dismissed suggestions are kept for 400 days: the entry at exactly 400 must survive the next
    // save and the one at 401 must go.
    restOf(*app).dismissed = {{"old", "2024-02-13"},
                                     {"kept", "2024-02-14"}};  // 401 and 400 days before
  }
  // A null day asks for that day to be removed, here one that was never stored. Of the two
  // rejected keys, the long one is cut to 200 characters and stored under today's date, and the
  // blank one is dropped.
  Json j = json("POST", "/api/rest/save",
                Json{{"crew", "crew-05"},
                     {"month", "2025-03"},
                     {"days", {{"2025-03-18", {{"c", ok}}}, {"2025-03-01", nullptr}}},
                     {"reject", {std::string(250, 'r'), "   "}}}
                    .dump());
  EXPECT_EQ(j["crew"], "crew-05");
  EXPECT_TRUE(j["days"].contains("2025-03-18"));
  std::lock_guard lock(app->mu);
  EXPECT_EQ(restOf(*app).dismissed,
            (std::map<std::string, std::string>{{"kept", "2024-02-14"},
                                                {std::string(200, 'r'), "2025-03-20"}}));
  EXPECT_TRUE(onDisk("rest.json"));
}

TEST_F(SafetyRoutes, RestDayApplyClockSettingsPerson) {
  const std::string ok(48, '0');
  EXPECT_EQ(errCode("POST", "/api/rest/day",
                    Json{{"crew", "crew-05"}, {"date", "2025-03-19"}, {"c", ok.substr(1)}}.dump()),
            "bad_request");
  EXPECT_EQ(errCode("POST", "/api/rest/day",
                    Json{{"crew", "nobody"}, {"date", "2025-03-19"}, {"c", ok}}.dump()),
            "bad_request");
  Json v = json("POST", "/api/rest/day", R"({"crew":"crew-06","date":"2025-03-20","del":true})");
  EXPECT_EQ(v["people"][1]["days"], Json::object());

  {
    std::lock_guard lock(app->mu);
    // A stay in port that covers the first half of 11 March by ship's time, so a single day has
    // cells of both kinds.
    reportsOf(*app).ports.push_back(
        {.id = "p1",
         .port = "Rotterdam",
         .tz = 180,
         .ata = parseRFC3339("2025-03-10T21:00:00Z"),    // 00:00 on the 11th
         .atd = parseRFC3339("2025-03-11T09:00:00Z")});  // 12:00
  }
  // The "*" gives each person their own template. Three people over three days make 9 days,
  // counting crew-99, who is not on the crew list and gets the "day" template.
  v = json("POST", "/api/rest/apply",
           R"({"crew":["crew-05","crew-06","crew-99"],"from":"2025-03-10","to":"2025-03-12",)"
           R"("tpl":"*","overwrite":true})");
  EXPECT_EQ(v["applied"], 9);
  EXPECT_EQ(v["month"], "2025-03");
  {
    std::lock_guard lock(app->mu);
    RestStore& rest = restOf(*app);
    // The 04-08 watch is cells 8 to 15, before the departure at 12:00, and is written 'p'; the
    // 16-20 watch is cells 32 to 39, after it, and is written 'w'.
    const std::string watch = rest.days["crew-05"]["2025-03-11"].c;  // 04-08 and 16-20
    EXPECT_EQ(watch.substr(8, 8), "pppppppp");                       // in port
    EXPECT_EQ(watch.substr(32, 8), "wwwwwwww");                      // at sea again
    EXPECT_EQ(rest.days["crew-05"]["2025-03-10"].c.substr(8, 8), "wwwwwwww");
    EXPECT_EQ(rest.days["crew-06"]["2025-03-11"].c.substr(12, 12), std::string(12, 'n'));
    EXPECT_EQ(rest.days["crew-99"]["2025-03-12"].c.substr(16, 8), std::string(8, 's'));  // "day"
  }
  // 1 January to 4 March is 31 + 28 + 4 = 63 days, too long for one request.
  EXPECT_EQ(errCode("POST", "/api/rest/apply",
                    R"({"crew":["crew-05"],"from":"2025-01-01","to":"2025-03-04","tpl":"day"})"),
            "bad_request");

  v = json("POST", "/api/rest/clock",
           R"({"date":"2025-03-08","changes":[{"min":60,"at":2,"auto":true}]})");
  // The `auto` sent by the client is not taken over, so a change entered by hand cannot pass for
  // an automatic one.
  EXPECT_EQ(v["clock"]["2025-03-08"][0].value("auto", false), false);
  EXPECT_EQ(v["clock"]["2025-03-08"][0]["min"], 60);

  // A bad template leaves the rules sent with it unapplied.
  EXPECT_EQ(errCode("POST", "/api/rest/settings",
                    R"({"rules":{"min24":11},"templates":[{"name":"Bad","work":"08:00-"}]})"),
            "rest_range");
  // The 11 sent beside the bad template was not applied: the whole request is checked before any
  // part of it takes effect.
  EXPECT_EQ(json("GET", "/api/rest")["rules"]["min24"], 10);
  v = json("POST", "/api/rest/settings",
           R"({"templates":[{"name":"  Night  ","work":"SW 20:00-24:00"},{"name":" "}]})");
  ASSERT_EQ(v["templates"].size(), 8u);  // the built-ins left out come back
  const Json night = v["templates"].back();
  EXPECT_EQ(night["name"], "Night");
  EXPECT_EQ(night["id"].get<std::string>().size(), 9u);
  EXPECT_EQ(night["id"].get<std::string>()[0], 't');

  EXPECT_EQ(errCode("POST", "/api/rest/person", R"({"crew":""})"), "bad_request");
  const httplib::Response r =
      call("POST", "/api/rest/person", R"({"crew":"crew-05","on":"2025-03-01","off":"2025-1-5"})");
  EXPECT_EQ(jsonParse(r.body).value_or(Json())["error"].value("detail", ""), "2025-1-5");
  (void)json("POST", "/api/rest/person", R"({"crew":"crew-05","tpl":"day","watch":false})");
  // A "-" takes away the person's own template, and the one for the rank, w48, applies again.
  // `watch` is not sent and so keeps the false of the request before.
  v = json("POST", "/api/rest/person", R"({"crew":"crew-05","tpl":"-"})");
  EXPECT_EQ(v["people"][0]["tpl"], "w48");
  EXPECT_EQ(v["people"][0]["watch"], false);
  {
    std::lock_guard lock(app->mu);
    EXPECT_EQ(restOf(*app).people["crew-05"].on, "");  // the refused request left nothing
  }

  EXPECT_EQ(json("POST", "/api/rest/remarks",
                 Json{{"month", "2025-03"}, {"text", " " + std::string(5000, 'm')}}.dump())["ok"],
            true);
  // The text is cut to 4000 characters first and trimmed after: the leading blank used one of
  // them, which leaves 3999.
  EXPECT_EQ(json("GET", "/api/rest?month=2025-03")["remarks"].get<std::string>().size(), 3999u);
  EXPECT_EQ(errCode("POST", "/api/rest/remarks", R"({"month":"March"})"), "bad_request");
  EXPECT_EQ(json("POST", "/api/rest/tplmonth", R"({"tpl":"w04","month":"2025-02"})")["days"].size(),
            28u);
  EXPECT_EQ(errCode("POST", "/api/rest/tplmonth", R"({"tpl":"w04","month":"2025-13"})"),
            "bad_request");
}

TEST_F(SafetyRoutes, RestDocumentsAndTheirAttachment) {
  (void)json("POST", "/api/rest/apply",
             R"({"crew":["crew-05","crew-06"],"from":"2025-03-01","to":"2025-03-20","tpl":"*",)"
             R"("overwrite":true})");
  (void)json("POST", "/api/rest/clock", R"({"date":"2025-03-08","changes":[{"min":60,"at":2}]})");
  std::string c(48, '0');
  (void)json(
      "POST", "/api/rest/day",
      Json{{"crew", "crew-05"}, {"date", "2025-03-05"}, {"c", c}, {"n", "=HYPERLINK(\"http://x\")"}}
          .dump());

  httplib::Response r = call("GET", "/api/rest/record?crew=all&format=pdf");
  EXPECT_TRUE(r.body.starts_with("%PDF"));
  EXPECT_EQ(r.get_header_value("Content-Disposition"), "");
  r = call("GET", "/api/rest/record?crew=crew-05&format=pdf&download=1&month=2025-03");
  EXPECT_NE(r.get_header_value("Content-Disposition").find("Hours_of_rest_Ivan_Petrov_2025-03.pdf"),
            std::string::npos);
  r = call("GET", "/api/rest/record?crew=all&format=xlsx");
  EXPECT_NE(r.get_header_value("Content-Disposition")
                .find("filename*=UTF-8''Hours_of_rest_Northern_Tern_2025-03.xlsx"),
            std::string::npos);
  r = call("GET", "/api/rest/summary?format=xlsx");
  EXPECT_NE(r.get_header_value("Content-Disposition")
                .find("Hours_of_rest_NC_summary_Northern_Tern_2025-03.xlsx"),
            std::string::npos);
  EXPECT_TRUE(r.body.starts_with("PK"));

  r = call("GET", "/api/rest/record?crew=all&format=csv");
  ASSERT_TRUE(r.body.starts_with("\xEF\xBB\xBFSeafarer,Rank,Date,00:00,00:30,"));
  std::vector<std::string> lines;
  // Starts at 3 to skip the byte order mark, which would otherwise stick to the first heading.
  for (size_t at = 3, nl; (nl = r.body.find('\n', at)) != std::string::npos; at = nl + 1)
    lines.push_back(r.body.substr(at, nl - at));
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines[0].ends_with(",23:30,Work h,Rest h,Rest in 7 days h,Status,Comments"));
  // 3 columns for the person and date, 48 for the half hours and 5 at the end make 56, so 55
  // commas.
  EXPECT_EQ(std::count(lines[0].begin(), lines[0].end(), ','), 55);
  EXPECT_EQ(lines.size(), 1u + 2 * 20);
  bool advanced = false, note = false;
  for (const std::string& l : lines) {
    std::vector<std::string> f;
    for (size_t at = 0;;) {
      const size_t comma = l.find(',', at);
      f.push_back(l.substr(at, comma - at));
      // Stops after 53 fields: three leading ones, 48 cells, then work and rest hours. The comment
      // at the end may be quoted and hold commas, and splitting it this way would go wrong.
      if (comma == std::string::npos || f.size() == 53) break;
      at = comma + 1;
    }
    if (l.starts_with("Ivan Petrov,AB,2025-03-08,")) {
      advanced = true;
      // The clock went forward 60 minutes that day, so work and rest must add up to 23 hours, not
      // 24.
      EXPECT_EQ(std::stod(f[51]) + std::stod(f[52]), 23) << l;
      EXPECT_EQ(f[3 + 8], "SW");  // the watch from 04:00
    }
    if (l.starts_with("Ivan Petrov,AB,2025-03-05,")) {
      note = true;
      // The note begins with '=', which a spreadsheet would run as a formula. An apostrophe in
      // front makes it text, and the quotes inside are doubled as CSV requires.
      EXPECT_NE(l.find(R"q("'=HYPERLINK(""http://x"")")q"), std::string::npos) << l;
    }
  }
  EXPECT_TRUE(advanced);
  EXPECT_TRUE(note);
  {
    // Gathered and evaluated without the lock, the record is the one of the month's people.
    std::lock_guard lock(app->mu);
    const RestStore& rest = restOf(*app);
    EXPECT_EQ(r.body, RestRecordCSV(rest.rules, rest.clock, "2025-03", "2025-03-20",
                                    restPeople(*app, "2025-03")));
  }

  Json j = json("POST", "/api/rest/attach", R"({"month":"2025-03","what":"records"})");
  ASSERT_EQ(j["files"].size(), 1u);
  EXPECT_EQ(j["files"][0]["name"], "Hours_of_rest_Northern_Tern_2025-03.pdf");
  j = json("POST", "/api/rest/attach", R"({"month":"2025-03"})");
  ASSERT_EQ(j["files"].size(), 2u);  // the set held before is gone
  EXPECT_EQ(j["files"][0]["name"], "Hours_of_rest_NC_summary_Northern_Tern_2025-03.pdf");
  // The PDF comes before the workbook because the files are added in name order.
  EXPECT_EQ(j["files"][1]["name"], "Hours_of_rest_NC_summary_Northern_Tern_2025-03.xlsx");
  struct stat st {};
  ASSERT_EQ(
      ::stat((data + "/work/safety/Hours_of_rest_NC_summary_Northern_Tern_2025-03.xlsx").c_str(),
             &st),
      0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  fs::remove_all(data + "/work/safety");
  // A plain file where the folder should be, so the folder cannot be made and the attach must
  // report it.
  ASSERT_TRUE(writeSync(data + "/work/safety", "in the way"));
  EXPECT_EQ(errCode("POST", "/api/rest/attach", R"({"what":"records"})"), "write_fail");
}

// The report-notes assistant in sample mode: offline answers without a key, the provider
// stand-in with one.
class SafetyAI : public SafetyRoutes {
 protected:
  void SetUp() override {
    // The base goes first because it builds the App and the settings these lines then override;
    // TearDown undoes them in the opposite order.
    SafetyRoutes::SetUp();
    setProcessSettings({.sample = true});
    resetAIForTest();
  }
  void TearDown() override {
    resetAIForTest();
    resetProcessSettingsForTest();
    SafetyRoutes::TearDown();
  }
  // Points the assistant at a local stub and stores a key, which switches it from the offline
  // answers to real requests.
  void keyed(const std::string& url) {
    env.set("BRINMAR_ANTHROPIC_URL", url);
    AIConf c{.enabled = true};
    c.keyEnc = protectSecret("sk-test-key-0042");
    ASSERT_TRUE(aiPut(c));
  }
  EnvGuard env;
};

TEST_F(SafetyAI, NotesOfflineAndThroughTheProvider) {
  EXPECT_EQ(errCode("POST", "/api/safety/ai", R"({"text":"   "})"), "ai_input");
  EXPECT_EQ(errCode("POST", "/api/safety/ai", "{"), "ai_input");
  // Switched on but without a key: the reply is made offline and marked `demo`.
  ASSERT_TRUE(aiPut(AIConf{.enabled = true}));
  Json j = json("POST", "/api/safety/ai", R"({"text":" Crew mustered. ","what":"lessons"})");
  EXPECT_EQ(j["res"]["text"], "Crew mustered.");
  EXPECT_EQ(j["res"]["demo"], true);
  EXPECT_TRUE(j["usage"].is_object());
  j = json("POST", "/api/safety/ai", R"({"text":"Экипаж собрался","what":"actions"})");
  EXPECT_TRUE(j["res"]["text"].get<std::string>().starts_with("SCBA cylinder recharged"));

  MessagesStub stub;
  ASSERT_TRUE(stub.ok());
  keyed(stub.base("/v1/messages"));
  stub.reply(200, R"({"content":[{"type":"text","text":" Fire party mustered. "}],)"
                  R"("usage":{"input_tokens":10,"output_tokens":5}})");
  // 3 + 6997 = 7000 characters. The request must carry the first 6000, which is the tag and 5997
  // letters, with the tag unchanged.
  const std::string notes = "<b>" + std::string(6997, 'n');
  j = json("POST", "/api/safety/ai",
           Json{{"text", notes}, {"what", "foo"}, {"type", "fire"}}.dump());
  EXPECT_EQ(j["res"]["text"], "Fire party mustered.");
  EXPECT_FALSE(j["res"].value("demo", false));
  ASSERT_EQ(stub.seen().size(), 1u);
  const Json sent = *jsonParse(stub.seen()[0].body);
  EXPECT_EQ(sent["max_tokens"], 1200);
  const std::string user = sent["messages"][0]["content"];
  // Checks the full prompt word for word. The unknown section "foo" falls back to "Scenario", and
  // the type "fire" is given by its display name.
  EXPECT_EQ(user,
            "<text>\n<b>" + std::string(5997, 'n') +
                "\n</text>\n\nThe ship's officer wrote these notes (any language) for the "
                "\"Scenario\" section of a Fire drill report. Rewrite them in clear, formal "
                "maritime English, past tense, as short sentences or a short list. Keep every "
                "fact, name, time and number; do not add anything that is not in the notes. "
                "Output only the text.");
}

TEST_F(SafetyAI, TheLockIsFreeWhileTheProviderThinks) {
  MessagesStub stub;
  ASSERT_TRUE(stub.ok());
  keyed(stub.base("/hold/v1/messages"));
  std::thread asker([this] { (void)call("POST", "/api/safety/ai", R"({"text":"notes"})"); });
  while (stub.seen().empty()) std::this_thread::yield();
  // This route needs app->mu. It could not answer here if the assistant's route kept the lock
  // while waiting for the provider.
  EXPECT_EQ(call("GET", "/api/drills").status, 200);
  // Must come before the join: the asking thread is still waiting for the held reply and would
  // never end.
  stub.release();
  asker.join();
}

TEST(SafetyNames, Uscore) {
  EXPECT_EQ(uscore("M/V  Blue Heron"), "M_V__Blue_Heron");
  EXPECT_EQ(uscore(""), "draft");
  EXPECT_EQ(uscore("Fire drill"), "Fire_drill");
}

// The registers are read on their first use, not at start: the first call answers from the
// files as a start that read them would, and two first uses at once read them once.
TEST_F(RouteTest, SafetyRegistersAreReadOnFirstUse) {
  EXPECT_EQ(safetyHold(*app).safety, nullptr);
  ASSERT_TRUE(writeSync(data + "/lsa.json", R"({"dueSoon": 45})"));
  EXPECT_EQ(json("GET", "/api/lsa")["dueSoon"], 45);

  // The file changes after the first App has read it. The second App must see 60, which shows that
  // it reads for itself on its own first use.
  ASSERT_TRUE(writeSync(data + "/lsa.json", R"({"dueSoon": 60})"));
  const std::unique_ptr<App> again = newApp();
  ASSERT_EQ(safetyHold(*again).safety, nullptr);
  std::vector<safetyData*> seen(2);
  {
    // Both threads are joined when the block closes, so the two pointers are set before they are
    // compared. Equal pointers mean that the second caller got the object the first one made.
    std::jthread one([&] { seen[0] = &safetyOf(*again); });
    std::jthread two([&] { seen[1] = &safetyOf(*again); });
  }
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(seen[0], safetyHold(*again).safety.get());
  EXPECT_EQ(safetyHold(*again).safety->lsa.dueSoon, 60);
}

}  // namespace
}  // namespace brinmar
