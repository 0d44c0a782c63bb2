// The Oil Record Book and machinery routes, and the engine card of the Today screen.

#include <gtest/gtest.h>

#include "core/clock.h"
#include "core/routes_test_util.h"
#include "crew/crew.h"
#include "engine/eng_api.h"
#include "engine/engine.h"
#include "platform/files.h"
#include "reports/report.h"

namespace brinmar {
namespace {

// Fixture for the record routes: it plants state directly, reads the stored files back and unpacks
// refusals.
class RecordRoutes : public RouteTest {
 protected:
  // Holds the mutex while f runs; a request sent from inside f to a handler that locks it too
  // would not return.
  void withApp(const std::function<void(App&)>& f) {
    std::lock_guard lock(app->mu);
    f(*app);
  }
  // A missing file reads as empty, so comparing with an empty string can show that nothing was
  // saved.
  std::string file(const char* name) { return readFile(data + "/" + name).value_or(""); }
  // Posts a body that should be refused, checks for status 400 and returns the error member, from
  // which the tests read code and detail.
  Json err(const std::string& path, const std::string& body) {
    httplib::Response r = call("POST", path, body);
    EXPECT_EQ(r.status, 400) << r.body;
    return jsonParse(r.body).value_or(Json())["error"];
  }
};

TEST_F(RecordRoutes, OilRecordBookViewAndEntries) {
  withApp([](App& a) {
    crewOf(a).crew = {{.family = "Berg", .given = "Jan", .rank = "AB"},
                      {.family = "Ivanov", .given = "Petr ", .rank = "Chief Engineer"}};
    engOf(a).ORB.tanks = {{.id = "s1", .name = "Sludge", .capacity = 10, .open = 2}};
    engOf(a).ORB.entries = {{.id = "e1",
                             .date = "2026-03-01",
                             .op = "c11",
                             .f = {{"tank", "s1"}},
                             .created = *parseRFC3339("2026-03-01T10:00:00Z")}};
  });
  Json v = json("GET", "/api/eng/orb");
  for (const char* k : {"tanks", "openDate", "officer", "rank", "log", "state", "today"})
    EXPECT_TRUE(v.contains(k)) << k;
  // The book names no officer, so the view offers the crew member ranked Chief Engineer, though he
  // is second in the list. The family name is put in capitals and the trailing space of the given
  // name is dropped.
  EXPECT_EQ(v["officer"], "IVANOV Petr");
  EXPECT_EQ(v["rank"], "Chief Engineer");
  // Counts days, in spite of its name: from the c11 entry of 1 March to the clock's 10 March is 9.
  EXPECT_EQ(v["today"]["orbWeek"], 9);
  EXPECT_TRUE(v["log"][0].contains("lines"));
  withApp([](App& a) { EXPECT_EQ(engOf(a).ORB.officer, ""); });  // the book is unchanged

  // A refused entry changes nothing, not even the deletion sent with it.
  const std::string bad[][3] = {
      {R"({"delete":"e1","entry":{"date":"01.03.2026","op":"c11"}})", "eng_when", ""},
      {R"({"delete":"e1","entry":{"date":" 2026-03-02 ","op":"zz"}})", "bad_request", "op"},
  };
  // The first body fails on its date form. The second has a good date with spaces around it, gets
  // past that check and fails on its operation.
  for (const auto& [body, code, detail] : bad) {
    const Json e = err("/api/eng/orb/entry", body);
    EXPECT_EQ(e.value("code", ""), code);
    EXPECT_EQ(e.value("detail", ""), detail);
  }
  withApp([](App& a) { EXPECT_EQ(engOf(a).ORB.entries.size(), 1u); });
  // The entry was planted in memory alone, so an absent file shows that neither refusal reached a
  // save.
  EXPECT_EQ(file("orb.json"), "");

  // An edit keeps its creation time; an unknown id is a new entry with a fresh id.
  v = json("POST", "/api/eng/orb/entry",
           R"({"entry":{"id":"e1","date":"2026-03-02","op":"c11","f":{"tank":"s1","qty":" "},)"
           R"("officer":" A. Smith ","lines":[{"record":"x"}]}})");
  // The request sent no creation time; the value is carried over from the stored e1.
  EXPECT_EQ(v["log"][0]["created"], "2026-03-01T10:00:00Z");
  EXPECT_EQ(v["log"][0]["officer"], "A. Smith");
  v = json("POST", "/api/eng/orb/entry", R"({"entry":{"id":"zz","date":"2026-03-03","op":"i"}})");
  ASSERT_EQ(v["log"].size(), 2u);
  // The id sent by the client is not taken over when it matches no entry.
  EXPECT_NE(v["log"][1]["id"], "zz");
  EXPECT_EQ(v["log"][1]["created"], "2026-03-10T12:00:00Z");
  const Json stored = jsonParse(file("orb.json")).value_or(Json());
  // The blank qty is dropped rather than stored as an empty field, and the lines sent along, which
  // belong to the view, are not stored either.
  EXPECT_EQ(stored["entries"][0]["f"].dump(), R"({"tank":"s1"})");
  EXPECT_FALSE(stored["entries"][0].contains("lines"));

  // Preview: the balance before the entry, nothing stored.
  v = json("POST", "/api/eng/orb/preview", R"({"date":"2026-02-01","op":"zz"})");
  // The preview is dated before the entry on file, so the tank still holds its opening 2.
  EXPECT_EQ(v["before"]["s1"], 2);
  // An unknown operation is a warning here, while the entry route refuses it.
  EXPECT_EQ(v["warn"].dump(), R"(["op"])");
  EXPECT_EQ(err("/api/eng/orb/preview", "{").value("code", ""), "bad_request");
}

TEST_F(RecordRoutes, OilRecordBookSettings) {
  withApp([](App& a) { engOf(a).ORB.openDate = "2026-01-01"; });
  Json v = json("POST", "/api/eng/orb/settings",
                R"({"tanks":[{"name":" Sludge 1 ","kind":"bilge ","capacity":-1},{"name":"  "},)"
                R"({"id":"b","name":"Bilge","kind":"bilge","open":3}],"openDate":"1 Jan",)"
                R"("officer":" P. Ivanov ","rank":""})");
  // Three tanks were sent and the one whose name is blank is dropped.
  ASSERT_EQ(v["tanks"].size(), 2u);
  EXPECT_EQ(v["tanks"][0]["name"], "Sludge 1");
  // The kind was sent as "bilge " with a trailing space. It is not trimmed, matches no known kind
  // and falls back to sludge.
  EXPECT_EQ(v["tanks"][0]["kind"], "sludge");
  // A negative capacity is stored as 0.
  EXPECT_EQ(v["tanks"][0]["capacity"], 0);
  // A tank sent without an id is given one.
  EXPECT_FALSE(v["tanks"][0].value("id", "").empty());
  EXPECT_EQ(v["tanks"][1]["kind"], "bilge");
  EXPECT_EQ(v["openDate"], "2026-01-01");  // an unreadable date keeps the stored one
  EXPECT_EQ(v["officer"], "P. Ivanov");
  v = json("POST", "/api/eng/orb/settings", R"({"openDate":" 2026-02-01 "})");
  EXPECT_EQ(v["openDate"], "2026-02-01");
  EXPECT_EQ(v["tanks"].size(), 2u);  // no list sent: the tanks stay
  // Unlike the tanks, an officer left out of the request is cleared.
  EXPECT_EQ(v["officer"], "");
  // A blank date clears the stored one, whereas the unreadable one above left it in place.
  v = json("POST", "/api/eng/orb/settings", R"({"openDate":" "})");
  EXPECT_EQ(v["openDate"], "");
}

TEST_F(RecordRoutes, MachineryViewMachinesAndReadings) {
  withApp([](App& a) {
    engOf(a).Mach.machines = {
        {.id = "dg1", .name = "DG 1", .group = "dg", .hours = 1000, .date = "2026-03-07"},
        {.id = "dg2", .name = "DG 2", .group = "dg", .hours = 500, .date = "2026-03-09"}};
    engOf(a).Mach.readings = {
        {"dg1", "2026-03-01", 880}, {"dg1", "2026-03-07", 1000}, {"dg2", "2026-03-09", 500}};
  });
  Json v = json("GET", "/api/eng/mach");
  EXPECT_EQ(v["groups"].dump(), R"(["me","dg","ac","pur","boiler","pump","other"])");
  EXPECT_EQ(v["today"], "2026-03-10");
  const Json& m = v["machines"][0];
  // From 880 to 1000 is 120 h in the 6 days between 1 and 7 March, so 20 h a day.
  EXPECT_EQ(m["rate"], 20);
  EXPECT_EQ(m["prev"]["date"], "2026-03-01");
  EXPECT_EQ(m["hist"].size(), 2u);
  // The last counter plus the days since: 1000 + 3 x 20 = 1060 on 10 March.
  EXPECT_EQ(m["est"], 1060);
  EXPECT_EQ(m["estSrc"], "avg");
  // A single reading has nothing before it, so there is neither a previous reading nor a rate.
  EXPECT_TRUE(v["machines"][1]["prev"].is_null());
  EXPECT_FALSE(v["machines"][1].contains("est"));  // no rate
  EXPECT_TRUE(v["jobs"].is_array());

  // One refused reading records none.
  v = json("POST", "/api/eng/mach/hours",
           R"({"date":"2026-03-10","items":[{"m":"dg1","hours":1010},{"m":"dg2","hours":400},)"
           R"({"m":"dg2","hours":null}]})");
  // The 400 is below the counter's 500 and is refused, and the good 1010 for dg1 is held back with
  // it. The item with null hours raises no error.
  EXPECT_EQ(v.dump(), R"({"errors":[{"m":"dg2","code":"pms_lower"}]})");
  withApp([](App& a) { EXPECT_EQ(engOf(a).Mach.readings.size(), 3u); });
  v = json("POST", "/api/eng/mach/hours",
           R"({"date":" 2026-03-10 ","items":[{"m":"dg2","hours":540}]})");
  // From 500 to 540 in one day is 40 h, more than a day holds. The reading is saved all the same
  // and the client is warned.
  EXPECT_EQ(v.dump(), R"({"saved":1,"warnings":[{"m":"dg2","code":"over24"}]})");

  // A nameless machine changes nothing, not even the deletion sent with it.
  EXPECT_EQ(
      err("/api/eng/mach/machine", R"({"delete":"dg1","machine":{"name":"  "}})").value("code", ""),
      "eng_name");
  withApp([](App& a) { EXPECT_EQ(engOf(a).Mach.machines.size(), 2u); });

  v = json("POST", "/api/eng/mach/machine",
           R"({"machine":{"name":" Main engine ","group":"x","date":"2026-03-09","hours":7000}})");
  const Json& me = v["machines"][2];
  EXPECT_EQ(me["name"], "Main engine");
  // The group x is not one of those listed above, and the machine comes back under me.
  EXPECT_EQ(me["group"], "me");
  // For a new machine, hours and date set the first counter.
  EXPECT_EQ(me["hours"], 7000);
  EXPECT_EQ(me["date"], "2026-03-09");
  // Copied out before v is assigned again, since me refers into the old v and must not be used
  // after that.
  const std::string id = me["id"];
  v = json("POST", "/api/eng/mach/machine",
           R"({"machine":{"id":")" + id + R"(","name":"ME","group":"me","hours":1}})");
  EXPECT_EQ(v["machines"][2]["hours"], 7000);  // a change never touches the counter
  EXPECT_EQ(v["machines"][2]["name"], "ME");
  v = json("POST", "/api/eng/mach/machine", R"({"delete":"dg1"})");
  // Three machines less dg1. Its readings go with it, so none are left pointing to a machine that
  // is gone.
  EXPECT_EQ(v["machines"].size(), 2u);
  withApp([](App& a) { EXPECT_TRUE(engOf(a).Mach.readingsOf("dg1").empty()); });
}

// The view is kept between requests: every change of what it is made from shows in the next
// GET, which equals the view made afresh.
TEST_F(RecordRoutes, TheMachineryViewFollowsEveryChangeOfItsData) {
  withApp([](App& a) {
    // With no offset the ship's date is the date of the clock, which one of the steps below moves
    // on by a day.
    a.profile.tz = 0;
    engOf(a).Mach.machines = {
        {.id = "dg1", .name = "DG 1", .group = "dg", .hours = 1000, .date = "2026-03-07"},
        {.id = "me", .name = "ME", .group = "me", .hours = 7000, .date = "2026-03-08"}};
    engOf(a).Mach.readings = {{"dg1", "2026-03-01", 880}, {"dg1", "2026-03-07", 1000}};
    engOf(a).Mach.jobs = {{.id = "j1", .machine = "dg1", .title = "Filter", .everyH = 500}};
  });
  // One change to the data behind the view, with a name to show when its check fails.
  struct Step {
    const char* name;
    std::function<void(App&)> change;
  };
  // The steps build on each other and must keep this order: the last one edits the report that the
  // one before it put at the front of the list.
  const Step steps[] = {
      {"a reading's counter", [](App& a) { engOf(a).Mach.readings[1].hours = 1030; }},
      {"a machine's name", [](App& a) { engOf(a).Mach.machines[0].name = "DG one"; }},
      {"a job's completion",
       [](App& a) {
         engOf(a).Mach.jobs[0].history.push_back({.date = "2026-03-09", .hours = 990});
       }},
      {"a new reading",
       [](App& a) {
         engOf(a).Mach.readings.push_back({"dg1", "2026-03-09", 1040});
       }},
      {"the ship's date", [](App&) { setClock(*parseRFC3339("2026-03-11T12:00:00Z")); }},
      {"a noon report after the main engine's reading",
       [](App& a) {
         reportsOf(a).reports.insert(reportsOf(a).reports.begin(),
                                     {.id = "n1",
                                      .type = "noon",
                                      .when = *parseRFC3339("2026-03-10T12:00:00Z"),
                                      .fields = {{"steam", "20"}}});
       }},
      {"its steaming hours", [](App& a) { reportsOf(a).reports[0].fields["steam"] = "22"; }},
  };
  // This first request leaves a kept view behind, so the first step already tests that it is
  // replaced.
  std::string before = call("GET", "/api/eng/mach").body;
  for (const Step& st : steps) {
    std::string fresh;
    // The change goes straight into the state and not through a route, so the view has to notice
    // it from the data itself. The fresh copy is made under the same lock, before another request
    // can build one.
    withApp([&](App& a) {
      st.change(a);
      fresh = jsonText(machReply(a)) + "\n";
    });
    const std::string got = call("GET", "/api/eng/mach").body;
    EXPECT_EQ(got, fresh) << st.name;
    // Guards the test itself: if a step did not alter the view, a stale copy would also equal the
    // fresh one and prove nothing.
    EXPECT_NE(got, before) << st.name;
    before = got;
  }
  // The noon report is later than the main engine's reading of 8 March, so the estimate is drawn
  // from its steaming hours.
  EXPECT_EQ(jsonParse(before).value_or(Json())["machines"][1]["estSrc"], "noon");
}

TEST_F(RecordRoutes, MaintenanceJobs) {
  withApp([](App& a) {
    engOf(a).Mach.machines = {{.id = "dg1", .name = "DG 1", .group = "dg"}};
    engOf(a).Mach.jobs = {{.id = "j1",
                           .machine = "dg1",
                           .title = "Filter",
                           .everyM = 1,
                           .lastDate = "2026-01-01",
                           .history = {{.date = "2026-01-01"}}}};
  });
  // A negative interval is refused with the detail "interval".
  EXPECT_EQ(err("/api/eng/mach/job", R"({"job":{"title":"x","everyD":-1}})").value("detail", ""),
            "interval");
  // A refused job changes nothing: neither the completion nor the deletion sent with it.
  EXPECT_EQ(err("/api/eng/mach/job", R"({"done":"j1","date":"2026-03-10","delete":"j1",)"
                                     R"("job":{"title":" "}})")
                .value("code", ""),
            "eng_name");
  // The deletion is valid by itself, but the unreadable completion date stops the whole request.
  EXPECT_EQ(
      err("/api/eng/mach/job", R"({"done":"j1","date":"bad","delete":"j1"})").value("detail", ""),
      "date");
  // One job with one history line is what was planted, so neither the completion nor the deletion
  // of the two refused requests took hold.
  withApp([](App& a) {
    ASSERT_EQ(engOf(a).Mach.jobs.size(), 1u);
    EXPECT_EQ(engOf(a).Mach.jobs[0].history.size(), 1u);
  });

  // Completion and edit arrive in one request. The edit sends an empty history, which must not
  // wipe the stored one or the completion that comes with it.
  Json v = json("POST", "/api/eng/mach/job",
                R"({"done":"j1","date":" 2026-03-10 ","by":" C/E ","job":{"id":"j1",)"
                R"("title":" Fuel filter ","everyM":2,"lastDate":"soon","history":[]}})");
  ASSERT_EQ(v["jobs"].size(), 1u);
  const Json& j = v["jobs"][0];
  EXPECT_EQ(j["title"], "Fuel filter");
  EXPECT_FALSE(j.contains("lastDate"));  // not a date: cleared
  EXPECT_EQ(j["history"].size(), 2u);    // kept, with the completion
  EXPECT_EQ(j["history"][1]["by"], "C/E");
  v = json("POST", "/api/eng/mach/job", R"({"job":{"id":"new","title":"Belts"}})");
  // The id "new" matches no job, so Belts is added beside the first.
  ASSERT_EQ(v["jobs"].size(), 2u);
}

TEST_F(RecordRoutes, EngineTodayCard) {
  // One state of the engine data and the exact card text expected for it.
  struct Case {
    const char* name;
    std::function<void(App&)> set;
    const char* want;
  };
  // Makes n monthly jobs last done on 1 January 2025, more than a year before the test clock and
  // so long overdue.
  const auto overdue = [](int n) {
    std::vector<MaintJob> jobs;
    for (int i = 0; i < n; i++)
      jobs.push_back(
          {.id = "j" + std::to_string(i), .title = "Job", .everyM = 1, .lastDate = "2025-01-01"});
    return jobs;
  };
  const Case cases[] = {
      {"nothing", [](App&) {}, R"({"overdue":0,"due":0,"jobs":[]})"},
      {"none due",
       [](App& a) {
         // A yearly job done on 1 March 2026 is not due until March 2027.
         engOf(a).Mach.jobs = {{.id = "j", .title = "J", .everyM = 12, .lastDate = "2026-03-01"}};
       },
       R"({"overdue":0,"due":0,"jobs":[]})"},
      {"c11 without IOPP tanks",
       [](App& a) { engOf(a).ORB.entries = {{.id = "e", .date = "2026-03-01", .op = "c11"}}; },
       R"({"overdue":0,"due":0,"jobs":[]})"},
      {"opening 10 days ago",
       [](App& a) {
         engOf(a).ORB.tanks = {{.id = "s", .name = "S"}};
         // From 28 February to 10 March 2026 is 10 days. With no entries in the book, the count
         // starts at the opening date.
         engOf(a).ORB.openDate = "2026-02-28";
       },
       R"({"overdue":0,"due":0,"jobs":[],"orbWeek":10})"},
      {"counters",
       [](App& a) {
         engOf(a).Mach.machines = {{.id = "a", .name = "A", .date = "2026-01-29"},
                                   {.id = "b", .name = "B", .date = "2026-03-08"}};
       },
       R"({"overdue":0,"due":0,"jobs":[],"counters":2})"},
  };
  for (const Case& c : cases) {
    withApp([&](App& a) {
      // Each case starts from an empty engine state, so nothing set by the one before can show in
      // its card.
      engSet(a, EngState{});
      c.set(a);
      // Comparing the text also checks that orbWeek and counters are left out, not sent as zero,
      // when there is nothing to tell.
      EXPECT_EQ(Json(engToday(a)).dump(), c.want) << c.name;
    });
  }
  withApp([&](App& a) {
    engSet(a, EngState{});
    engOf(a).Mach.jobs = overdue(7);
  });
  const Json t = json("GET", "/api/today")["eng"];
  EXPECT_EQ(t["overdue"], 7);
  // The count covers the seven overdue jobs, while the list on the card stops at five.
  EXPECT_EQ(t["jobs"].size(), 5u);
}

}  // namespace
}  // namespace brinmar
