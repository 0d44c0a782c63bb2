/*
 * Checks the demo crew and the safety registers seeded for a given instant: rest cells, clock
 * changes, remarks, planned days, equipment, drills, the summary and its reminders. The fixture
 * sets the clock, seeds the crew and then the safety data, and its small readers fetch one
 * person's day or a slice of its cells. Many expected dates are counted from the seeding day D, so
 * moving the instant means recounting them. One test seeds by hand, because it has to spoil the
 * crew between the two seeding steps.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/demo.h"
#include "core/test_app.h"
#include "crew/crew.h"
#include "crew/crew_demo.h"
#include "platform/test_log.h"
#include "safety/safety.h"

namespace brinmar {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

class DemoSafety : public FreshAppTest {
 protected:
  // Seeds the demo crew and the safety registers at an instant (the ship keeps UTC+6).
  void seed(const char* at) {
    const Time t = *parseRFC3339(at);
    setClock(t);
    // The lock ends with seed, so a test that goes on to work under a->mu takes it again itself.
    std::lock_guard lock(a->mu);
    a->profile = demoProfile();
    // The crew has to be there before the safety data, which is built for its members. A failed
    // ASSERT returns from this function only, which is why it must return void.
    ASSERT_TRUE(seedCrew(*a, t));
    ASSERT_TRUE(seedSafety(*a, t));
  }
  safetyData& sd() { return *safetyHold(*a).safety; }
  const RestDay* day(const std::string& crew, const std::string& date) {
    const RestDays* d = sd().restStore.daysOf(crew);
    // Without days for this person the iterator is a mere placeholder: the check of d in the next
    // line stops before comparing it. An unknown person and an unknown date both give nullptr.
    const auto it = d ? d->find(date) : RestDays::const_iterator{};
    return d && it != d->end() ? &it->second : nullptr;
  }
  // Takes a half-open range of half-hour cells, 48 to a day: 36 to 38 is 18:00 to 19:00.
  static std::string cells(std::string_view c, int from, int to) {
    return std::string(c.substr(from, to - from));
  }
};

TEST_F(DemoSafety, RestRecordsClockChangesAndSpecialDays) {
  seed("2025-03-20T10:00:00Z");
  const RestStore& r = sd().restStore;
  ASSERT_EQ(r.people.size(), 18u);
  // ISO dates compare as text in calendar order, here and in the filters below.
  for (const auto& [id, p] : r.people) EXPECT_LT(p.on, "2025-02-03") << id;  // before D-45
  EXPECT_EQ(r.people.at("crew-01").on, "2025-01-27");                        // D-52
  EXPECT_EQ(r.people.at("crew-01").name, "Pavel Grinev");
  const RestDays& master = *r.daysOf("crew-01");
  // D-45 to D with both ends counted: 26 days of February and 20 of March.
  EXPECT_EQ(master.size(), 46u);
  EXPECT_EQ(master.begin()->first, "2025-02-03");
  EXPECT_EQ(master.rbegin()->first, "2025-03-20");
  for (const char* id : {"crew-17", "crew-18"}) {
    EXPECT_EQ(r.daysOf(id)->rbegin()->first, "2025-03-18") << id;
  }
  for (const char* d : {"2025-03-08", "2025-03-12", "2025-03-15", "2025-03-19"}) {
    ASSERT_EQ(r.clock.count(d), 1u) << d;
    ASSERT_EQ(r.clock.at(d).size(), 1u);
    EXPECT_EQ(r.clock.at(d)[0].min, 60);
    EXPECT_EQ(r.clock.at(d)[0].at, 2);
  }
  EXPECT_EQ(r.clock.size(), 4u);
  EXPECT_THAT(r.rules.basis,
              AllOf(StartsWith("MLC 2006 / STCW as applied by the flag; "), EndsWith(" SMS 7.3")));

  const RestDay* co = day("crew-02", "2025-03-05");
  ASSERT_NE(co, nullptr);
  EXPECT_EQ(co->n, "Completion of loading, final trimming and draft survey");
  EXPECT_EQ(cells(co->c, 8, 16), "pppppppp");
  // The 3rd Engineer's call-out: written into his existing days.
  const RestDay* e3 = day("crew-07", "2025-03-17");
  ASSERT_NE(e3, nullptr);
  // The call-out crosses midnight: 23:00 to 24:00 here, then 00:00 to 03:00 in the next day's
  // first six cells.
  EXPECT_EQ(cells(e3->c, 46, 48), "ss");
  EXPECT_EQ(e3->n, "Call-out: E/R bilge high level alarm");
  EXPECT_EQ(cells(day("crew-07", "2025-03-18")->c, 0, 6), "ssssss");
  // The 2nd Officer's plan: D+1 to the month's end, D+2 with the extra ranges.
  const RestDays& so = *r.daysOf("crew-03");
  EXPECT_EQ(so.rbegin()->first, "2025-03-31");
  EXPECT_EQ(
      std::count_if(so.begin(), so.end(), [](const auto& d) { return d.first > "2025-03-20"; }),
      11);
  const RestDay* plan = day("crew-03", "2025-03-22");
  // Ten cells from 04:00 to 09:00, then four from 09:00 to 11:00.
  EXPECT_EQ(cells(plan->c, 8, 22), "sssssssssstttt");
  EXPECT_EQ(plan->n, "Planned: passage plan to Singapore, pre-arrival documents, ECDIS updates");
  EXPECT_TRUE(day("crew-03", "2025-03-21")->n.empty());
}

TEST_F(DemoSafety, RemarksAndPlanFollowTheSeedingDay) {
  struct Case {
    const char* at;
    std::vector<std::string> remarks;
    int planned;
    bool extra;  // the second planned day carries the extra ranges
  };
  // The plan covers the days after D up to the month's end: 6 to 31 March is 26 days, from the
  // 30th one day remains, from the 31st none. The extra ranges belong to D+2, so they vanish once
  // D+2 falls into the next month.
  const Case cases[] = {
      {"2025-03-20T10:00:00Z", {"2025-03"}, 11, true},
      {"2025-03-05T10:00:00Z", {"2025-02", "2025-03"}, 26, true},
      {"2025-03-30T10:00:00Z", {"2025-03"}, 1, false},
      {"2025-03-31T10:00:00Z", {"2025-03"}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    // The same app is seeded again in each round, so the later cases also show that earlier
    // remarks and plans are gone.
    seed(c.at);
    std::vector<std::string> months;
    for (const auto& [m, text] : sd().restStore.remarks) months.push_back(m);
    EXPECT_EQ(months, c.remarks);
    const std::string today = formatDate(now().in(360));
    const RestDays& so = *sd().restStore.daysOf("crew-03");
    const auto planned =
        std::count_if(so.begin(), so.end(), [&](const auto& d) { return d.first > today; });
    EXPECT_EQ(planned, c.planned);
    bool extra = false;
    for (const auto& [d, v] : so) extra = extra || v.n.starts_with("Planned:");
    EXPECT_EQ(extra, c.extra);
  }
}

TEST_F(DemoSafety, RegisterInspectionsDrillsAndTheSummary) {
  seed("2025-03-20T10:00:00Z");
  std::lock_guard lock(a->mu);
  const LSAStore& lsa = sd().lsa;
  ASSERT_EQ(lsa.items.size(), 28u);
  const auto items = lsa.itemsOut("2025-03-20");
  const auto epirb = std::find_if(items.begin(), items.end(), [](const LSAItemOut& i) {
    return i.item.name == "EPIRB 406 MHz";
  });
  ASSERT_NE(epirb, items.end());
  EXPECT_EQ(epirb->level, "overdue");
  EXPECT_EQ(std::count_if(lsa.items.begin(), lsa.items.end(),
                          [](const LSAItem& i) { return i.status == "defect"; }),
            1);
  EXPECT_EQ(std::count_if(lsa.logs.begin(), lsa.logs.end(),
                          [](const LSALog& l) { return l.kind == "weekly"; }),
            4);
  EXPECT_EQ(lsa.logs.size(), 6u);
  const LSALog& last = *lsa.lastLog("weekly");
  EXPECT_EQ(last.date, "2025-03-13");
  EXPECT_EQ(last.by, "Arjun Nair, 3rd Officer");
  EXPECT_EQ(last.res.at("w1"), "defect");
  EXPECT_EQ(last.notes.at("w1"), "Lifeboat No.2 davit limit switch sticking - reported to C/E");

  const DrillStore& dr = sd().drills;
  ASSERT_EQ(dr.recs.size(), 11u);
  const auto fire = std::find_if(dr.recs.begin(), dr.recs.end(), [](const DrillRec& r) {
    return r.type == "fire" && r.date == "2025-03-17";
  });
  ASSERT_NE(fire, dr.recs.end());
  // Sixteen present and two on watch account for the crew of 18.
  EXPECT_EQ(fire->att.size(), 16u);
  EXPECT_EQ(fire->abs, (std::map<std::string, std::string>{{"crew-02", "On watch (bridge)"},
                                                           {"crew-10", "On watch (bridge)"}}));
  EXPECT_EQ(fire->lead, "Pavel Grinev, Master");
  EXPECT_TRUE(fire->markRest);
  EXPECT_EQ(fire->tz, 360);
  // Marked in the participants' rest cells of 18:00-18:45 only.
  EXPECT_EQ(cells(day("crew-01", "2025-03-17")->c, 36, 38), "22");
  EXPECT_EQ(day("crew-02", "2025-03-17")->c.find('2'), std::string::npos);
  const auto sec = std::find_if(dr.recs.begin(), dr.recs.end(),
                                [](const DrillRec& r) { return r.type == "security"; });
  EXPECT_EQ(sec->lead, "Pavel Grinev, Master (SSO)");

  const safetySum s = safetySummary(*a);
  EXPECT_TRUE(s.restOn);
  EXPECT_THAT(s.restMissing, ElementsAre("Jun Navarro", "Carlo Ramos"));
  EXPECT_GE(s.restNC, 1);
  EXPECT_EQ(s.lsaItems, 28);
  EXPECT_EQ(s.lsaDefect, 1);
  EXPECT_EQ(s.weekly.level, "due");
  EXPECT_EQ(s.drillRecs, 11);
  // Reminders arrive one by one through the callback. Contains lets further codes appear without
  // failing the test.
  std::vector<std::string> codes;
  safetyReminders(*a, s, [&](Reminder r) { codes.push_back(r.code); });
  EXPECT_THAT(codes, Contains("r.restMiss"));
  EXPECT_THAT(codes, Contains("r.lsaOver"));
}

TEST_F(DemoSafety, EachRefusalIsLogged) {
  LogCapture log;
  const Time t = *parseRFC3339("2025-03-20T10:00:00Z");
  setClock(t);
  std::lock_guard lock(a->mu);
  ASSERT_TRUE(seedCrew(*a, t));
  // A member the rest store refuses, and no 3rd Engineer for the call-out.
  crewOf(*a).crew.erase(crewOf(*a).crew.begin() + 6);
  crewOf(*a).crew.push_back(CrewMember{.id = "", .family = "Nobody", .rank = "AB"});
  // Refused entries are logged and skipped, and the seeding as a whole still reports success.
  ASSERT_TRUE(seedSafety(*a, t));
  const auto lines = log.take();
  // The two spaces after "rest day" enclose the empty id of the member added above.
  EXPECT_THAT(lines, Contains(StartsWith("demo: rest day  2025-")));
  EXPECT_THAT(
      lines, Contains(AllOf(StartsWith("demo: call-out crew-07 2025-03-17"), HasSubstr("no day"))));
  EXPECT_EQ(sd().drills.recs.size(), 11u);  // the rest goes on
}

}  // namespace
}  // namespace brinmar
