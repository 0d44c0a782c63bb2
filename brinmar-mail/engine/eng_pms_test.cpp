#include "engine/eng_pms.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/numbers.h"

namespace brinmar {
namespace {

using ::testing::ElementsAre;

Time day(std::string_view s) { return *engISO(s); }

TEST(Machinery, GroupsByNameFragments) {
  const std::pair<const char*, const char*> cases[] = {
      {"Main Engine", "me"},
      {"Diesel Generator No.1", "dg"},
      {"Diesel Generator No.2", "dg"},
      {"Diesel Generator No.3", "dg"},
      {"Main Air Compressor No.1", "ac"},
      {"Main Air Compressor No.2", "ac"},
      {"FO Purifier No.1", "pur"},
      {"FO Purifier No.2", "pur"},
      {"LO Purifier", "pur"},
      {"Auxiliary Boiler", "boiler"},
      {"ME", "me"},
      {"Главный двигатель", "me"},
      {"ДГ-2", "dg"},
      {"Emergency generator", "dg"},
      {"Steering gear pump", "pump"},
      {"Generator cooling pump", "dg"},
      {"frame pump", "me"},
      {"Насос забортной воды", "pump"},
      {"Sewage plant", "other"},
  };
  for (const auto& [name, group] : cases) EXPECT_EQ(guessMachGroup(name), group) << name;
}

class MachBookTest : public ::testing::Test {
 protected:
  MachBook b;
  void SetUp() override {
    b.machines = {{.id = "dg1", .name = "Diesel Generator No.1", .group = "dg"}};
  }
};

TEST_F(MachBookTest, RateFromRecentReadings) {
  ASSERT_TRUE(b.addReading("dg1", "2025-03-31", 1600));
  ASSERT_TRUE(b.addReading("dg1", "2025-03-01", 1000));
  EXPECT_DOUBLE_EQ(b.rate("dg1", day("2025-04-05")), 20.0);
  EXPECT_EQ(b.machines[0].hours, 1600);  // the older reading left the counter alone
  EXPECT_EQ(b.machines[0].date, "2025-03-31");
  // Only old readings: two are both used, one alone gives no rate.
  EXPECT_DOUBLE_EQ(b.rate("dg1", day("2026-01-01")), 20.0);
  MachBook one;
  one.machines = b.machines;
  ASSERT_TRUE(one.addReading("dg1", "2025-03-01", 1000));
  EXPECT_EQ(one.rate("dg1", day("2025-03-02")), 0);
  // Three old readings: the newest two.
  ASSERT_TRUE(b.addReading("dg1", "2025-04-10", 1610));
  EXPECT_NEAR(b.rate("dg1", day("2026-01-01")), 1.0, 1e-9);
}

TEST_F(MachBookTest, ReadingsAreCheckedAgainstTheirNeighbours) {
  ASSERT_TRUE(b.addReading("dg1", "2025-03-01", 1000));
  ASSERT_TRUE(b.addReading("dg1", "2025-03-10", 1100));
  const auto err = [&](std::string_view id, std::string_view date, double h) {
    auto r = b.addReading(id, date, h);
    return r ? std::string("ok:") + *r : r.error().code + ":" + r.error().detail;
  };
  EXPECT_EQ(err("dg1", "2025-03-05", 990), "pms_lower:Diesel Generator No.1");
  EXPECT_EQ(err("dg1", "2025-03-05", 1101), "pms_lower:Diesel Generator No.1");
  EXPECT_EQ(err("dg1", "2025-03-11", -1), "pms_lower:Diesel Generator No.1");
  EXPECT_EQ(err("nope", "2025-03-05", 1), "bad_request:machine");
  EXPECT_EQ(err("dg1", "5 March", 1), "bad_request:date");
  EXPECT_EQ(b.readings.size(), 2u);  // refusals change nothing
  EXPECT_EQ(err("dg1", "2025-03-11", 1140), "ok:over24");
  EXPECT_EQ(b.machines[0].hours, 1140);
  // A same-date reading replaces the value without being compared with itself.
  EXPECT_EQ(err("dg1", "2025-03-11", 1120), "ok:");
  EXPECT_EQ(b.readings.size(), 3u);
  EXPECT_EQ(b.machines[0].hours, 1120);
  EXPECT_EQ(err("dg1", "2025-03-05", 1050), "ok:");
  EXPECT_EQ(b.machines[0].hours, 1120);
  EXPECT_EQ(b.readingsOf("dg1")[1].date, "2025-03-05");
  // A machine's own counter stands for the previous reading.
  b.machines.push_back({.id = "me", .name = "Main Engine", .hours = 500, .date = "2025-01-01"});
  EXPECT_EQ(err("me", "2025-02-01", 400), "pms_lower:Main Engine");
}

TEST(MaintJobs, StatusByHoursAndCalendar) {
  const EngMachine m{.id = "m", .name = "ME", .hours = 12060, .date = "2025-03-01"};
  MaintJob hours{.machine = "m", .everyH = 500, .lastH = 11600};
  const Time today = day("2025-03-01");
  JobStatus s = jobStatus(&m, today, 0, hours);
  EXPECT_EQ(s.status, "due");
  EXPECT_EQ(*s.nextH, 12100);
  EXPECT_EQ(*s.leftH, 40);
  EXPECT_EQ(s.by, "hours");
  EngMachine past = m;
  past.hours = 12101;
  EXPECT_EQ(jobStatus(&past, today, 0, hours).status, "overdue");
  // At a running rate the estimate decides "soon".
  MaintJob big{.machine = "m", .everyH = 8000, .lastH = 6060};
  EXPECT_EQ(jobStatus(&m, today, 20, big).status, "ok");
  EXPECT_EQ(jobStatus(&m, today, 20, big).estDate, "2025-06-09");
  EXPECT_EQ(jobStatus(&m, today, 150, big).status, "due");
  // A reading four weeks old counts on at the rate: 138 h left at the reading are used up by
  // today, and what remains of a longer interval runs out after today.
  const Time later = day("2025-03-29");
  MaintJob near{.machine = "m", .everyH = 500, .lastH = 11698};
  s = jobStatus(&m, later, 22.5, near);
  EXPECT_EQ(s.status, "overdue");
  EXPECT_EQ(*s.leftH, 138 - 22.5 * 28);
  s = jobStatus(&m, later, 22.5, big);
  EXPECT_EQ(*s.leftH, 2000 - 22.5 * 28);
  EXPECT_EQ(s.estDate, "2025-05-28");  // 1370 h at 22.5 h a day: 60.9 days after today
  EXPECT_EQ(s.status, "ok");

  MaintJob monthly{.everyM = 1, .lastDate = "2025-01-01"};
  const std::pair<const char*, const char*> cal[] = {{"2025-01-28", "ok"},
                                                     {"2025-01-29", "due"},
                                                     {"2025-02-01", "due"},
                                                     {"2025-02-02", "overdue"}};
  for (const auto& [on, want] : cal)
    EXPECT_EQ(jobStatus(nullptr, day(on), 0, monthly).status, want) << on;
  EXPECT_EQ(*jobStatus(nullptr, day("2025-01-28"), 0, monthly).leftD, 4);
  EXPECT_EQ(jobStatus(nullptr, day("2025-01-28"), 0, monthly).nextDate, "2025-02-01");

  MaintJob both{.machine = "m", .everyH = 8000, .everyM = 12, .lastH = 6060};
  s = jobStatus(&m, today, 0, both);
  EXPECT_EQ(s.status, "nodata");
  EXPECT_EQ(s.by, "date");
  s = jobStatus(&m, today, 0, MaintJob{});
  EXPECT_EQ(Json(s), Json::parse(R"({"status":"nodata"})"));

  // A missing day rolls into the next month.
  EXPECT_EQ(formatDate(addCalendar(day("2025-01-31"), 1, 0)), "2025-03-03");
  EXPECT_EQ(formatDate(addCalendar(day("2024-01-31"), 1, 0)), "2024-03-02");
  EXPECT_EQ(formatDate(addCalendar(day("2025-01-01"), 6, 15)), "2025-07-16");
}

TEST(MaintJobs, IntervalTextsViewsAndCompletions) {
  const std::pair<MaintJob, const char*> iv[] = {
      {{.everyH = 8000, .everyM = 12}, "8000 h / 1 year"},
      {{.everyM = 18}, "18 months"},
      {{.everyD = 14}, "2 weeks"},
      {{.everyD = 1}, "1 day"},
      {{.everyD = 3}, "3 days"},
      {{.everyM = 24}, "2 years"},
      {{}, ""}};
  for (const auto& [j, want] : iv) EXPECT_EQ(fmtInterval(j), want);

  MachBook b;
  EXPECT_EQ(Json(jobViews(b, day("2025-03-01"))), Json::array());
  b.machines = {{.id = "m", .name = "Main Engine", .hours = 1000, .date = "2025-03-01"}};
  b.jobs = {{.id = "ok", .machine = "m", .title = "A", .everyH = 500, .lastH = 900},
            {.id = "late",
             .machine = "gone",
             .component = "Old pump",
             .title = "B",
             .everyD = 7,
             .lastDate = "2025-01-01"},
            {.id = "soon", .machine = "m", .title = "C", .everyH = 500, .lastH = 520}};
  const std::vector<MaintView> v = jobViews(b, day("2025-03-01"));
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0].job.id, "late");
  EXPECT_EQ(v[0].machName, "Old pump");
  EXPECT_EQ(v[1].job.id, "soon");
  EXPECT_EQ(v[2].job.id, "ok");
  const Json j(v[1]);
  EXPECT_EQ(j["machName"], "Main Engine");
  EXPECT_EQ(j["st"]["status"], "due");
  EXPECT_EQ(j["interval"], "500 h");
  EXPECT_EQ(j["title"], "C");

  EXPECT_EQ(b.markDone("nope", "2025-03-01", {}, "", "").error().detail, "job");
  EXPECT_EQ(b.markDone("ok", "x", {}, "", "").error().detail, "date");
  for (int i = 1; i <= 51; ++i)
    ASSERT_TRUE(b.markDone("ok", "2025-03-01", i == 51 ? std::nullopt : std::optional(double(i)),
                           "2/E", ""));
  EXPECT_EQ(b.jobs[0].history.size(), 50u);
  EXPECT_EQ(*b.jobs[0].history.front().hours, 2);  // the oldest dropped
  EXPECT_EQ(*b.jobs[0].lastH, 1000);               // the machine's counter when none is given
  ASSERT_TRUE(b.markDone("late", "2025-03-01", {}, "", ""));
  EXPECT_FALSE(b.jobs[1].lastH);  // a calendar job takes no counter
}

TEST(PMSTableRead, HeadingRowAndIntervals) {
  const std::vector<std::vector<std::string>> rows = {
      {"Maintenance plan"},
      {},
      {"Code", "Equipment", "Job title", "Interval", "Job"},
      {"1", "ME", "Overhaul", "8000 h"},
      {"", " ", ""},
      {"2", "DG", "Check"}};
  auto t = PMSParse(rows);
  ASSERT_TRUE(t);
  EXPECT_THAT(t->headers, ElementsAre("Code", "Equipment", "Job title", "Interval", "Job"));
  EXPECT_EQ(t->rows.size(), 2u);
  std::vector<std::string> fields;
  for (const SrcCol& c : t->cols) fields.push_back(c.field);
  EXPECT_THAT(fields, ElementsAre("code", "component", "job", "interval", ""));
  EXPECT_EQ(t->fields.size(), 9u);
  const Json j(*t);
  EXPECT_EQ(j["cols"][0], Json::parse(R"({"head":"Code","field":"code"})"));

  std::vector<std::vector<std::string>> late(10, std::vector<std::string>{"x"});
  late.push_back({"Job", "Component"});
  EXPECT_EQ(PMSParse(late).error().code, "pms_nohead");
  EXPECT_EQ(PMSParse({{"Job", "Notes"}}).error().code, "pms_nohead");  // one field only

  struct Case {
    const char* text;
    const char* head;
    int months, days;
    double hours;
  };
  const Case cases[] = {
      {"8000 h", "", 0, 0, 8000},
      {"6 M", "", 6, 0, 0},
      {"1 Y", "", 12, 0, 0},
      {"Weekly", "", 0, 7, 0},
      {"8 000 hrs / 12 months", "", 12, 0, 8000},
      {"500 rh or 3 m", "", 3, 0, 500},
      {"1,000 h", "", 0, 0, 1000},
      {"12.5h", "", 0, 0, 12.5},
      {"2 years", "", 24, 0, 0},
      {"2 нед.", "", 0, 14, 0},
      {"раз в полгода", "", 6, 0, 0},
      {"monthly + 250 h", "", 1, 0, 250},
      {"30", "Interval, days", 0, 30, 0},
      {"4000", "Interval", 0, 0, 4000},
      {"6", "Interval", 6, 0, 0},
      {"1500", "Overhaul interval", 0, 0, 1500},
      {"every 6 months", "", 0, 0, 0},
  };
  for (const Case& c : cases) {
    const Interval iv = parseInterval(c.text, c.head);
    EXPECT_EQ(iv.months, c.months) << c.text;
    EXPECT_EQ(iv.days, c.days) << c.text;
    EXPECT_EQ(iv.hours, c.hours) << c.text;
  }
  EXPECT_EQ(ivNum("8 000"), 8000);
  EXPECT_EQ(ivNum("1,234,567"), 1234567);
  EXPECT_EQ(ivNum("8,000"), 8000);
  EXPECT_EQ(ivNum("8,0000"), 8);  // not thousands: engNum's decimal comma
}

PMSTable officeTable(std::vector<std::vector<std::string>> rows) {
  PMSTable t;
  t.cols = {{"Code", "code"},         {"Equipment", "component"},
            {"Job", "job"},           {"Interval h", "intervalH"},
            {"Interval", "interval"}, {"Last done", "last"},
            {"Counter", "lastH"}};
  t.rows = std::move(rows);
  return t;
}

TEST(PMSImportRows, AddsUpdatesAndMakesMachines) {
  MachBook b;
  b.machines = {{.id = "me", .name = "Main Engine", .group = "me"}};
  const PMSTable t = officeTable({
      {"J1", "MAIN ENGINE", "Cylinder head overhaul", "8,000", "", "01.02.2025", "11600"},
      {"", "Diesel Generator 1", "Purifier cleaning", "", "8,000 h", "bad date"},
      {"", "", ""},  // neither title nor code
      {"J3", "diesel generator-1", "", "", "", "",
       ""},  // the code stands for the title; no interval
      {"", "Old pump", "Inspect", "", "6 M"},
  });
  PMSImportResult r = PMSImport(b, false, true, t);
  EXPECT_EQ(Json(r), Json::parse(R"({"added":4,"updated":0,"machines":2,"skipped":1,
      "noInterval":1,"names":["Diesel Generator 1","Old pump"]})"));
  ASSERT_EQ(b.jobs.size(), 4u);
  EXPECT_EQ(b.jobs[0].machine, "me");
  EXPECT_EQ(b.jobs[0].everyH, 8);  // a lone comma is a decimal comma here
  EXPECT_EQ(b.jobs[0].lastDate, "2025-02-01");
  EXPECT_EQ(*b.jobs[0].lastH, 11600);
  EXPECT_EQ(b.jobs[1].everyH, 8000);
  EXPECT_EQ(b.jobs[1].lastDate, "");
  EXPECT_EQ(b.jobs[1].machine, b.jobs[2].machine);  // found again by its normalised name
  EXPECT_EQ(b.jobs[2].title, "J3");
  EXPECT_EQ(b.machines[1].group, "dg");

  // The same file again: every job updated, notes and history kept, no machine made.
  b.jobs[0].note = "spare ordered";
  b.jobs[0].history = {{.date = "2025-02-01"}};
  const std::string id0 = b.jobs[0].id;
  r = PMSImport(b, false, true, t);
  EXPECT_EQ(r.added, 0);
  EXPECT_EQ(r.updated, 4);
  EXPECT_EQ(r.machines, 0);
  EXPECT_EQ(b.jobs.size(), 4u);
  EXPECT_EQ(b.jobs[0].id, id0);
  EXPECT_EQ(b.jobs[0].note, "spare ordered");
  EXPECT_EQ(b.jobs[0].history.size(), 1u);

  // A changed code is a new job; a row without a date keeps the stored one.
  PMSTable changed = officeTable({{"J1b", "Main Engine", "Cylinder head overhaul"}});
  EXPECT_EQ(PMSImport(b, false, false, changed).added, 1);
  changed = officeTable({{"J1", "Main Engine", "Cylinder head overhaul"}});
  EXPECT_EQ(PMSImport(b, false, false, changed).updated, 1);
  EXPECT_EQ(b.jobs[0].lastDate, "2025-02-01");
  EXPECT_EQ(b.jobs[0].everyH, 0);  // intervals come from the row even when empty

  // Without create the component is kept and found again by its text.
  MachBook bare;
  const PMSTable loose = officeTable({{"", "Boiler", "Soot blow", "", "weekly"}});
  EXPECT_EQ(PMSImport(bare, false, false, loose).added, 1);
  EXPECT_EQ(PMSImport(bare, false, false, loose).updated, 1);
  EXPECT_EQ(bare.jobs[0].machine, "");
  EXPECT_TRUE(bare.machines.empty());

  EXPECT_EQ(PMSImport(b, true, false, officeTable({})).added, 0);
  EXPECT_TRUE(b.jobs.empty());
  EXPECT_EQ(b.machines.size(), 3u);
}

}  // namespace
}  // namespace brinmar
