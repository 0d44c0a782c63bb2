/*
 * Checks the safety register through its public calls, with fixed days passed in as text so that
 * the results don't depend on the real date. The date helpers are tested alone in tables of cases,
 * then the store calls built on them: cleaning an item, ranking the register, and judging and
 * recording inspections. Most stores are filled through putItem or addLog, but the ordering test
 * writes straight into items, so its input isn't cleaned first. The log test also sets the clock,
 * because a log's creation time comes from there and not from an argument.
 */
#include "safety/lsa.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/clock.h"

namespace brinmar {
namespace {

// Reduces each row to "name:level", so one comparison checks both the levels and the sort order.
std::vector<std::string> levels(const std::vector<LSAItemOut>& out) {
  std::vector<std::string> v;
  for (const LSAItemOut& o : out) v.push_back(o.item.name + ":" + o.level);
  return v;
}

TEST(LSATemplates, EpirbItemAndRussianTwins) {
  const LSAItem e = newLSAItem("epirb");
  EXPECT_EQ(e.id.size(), 16u);
  EXPECT_EQ(e.cat, "lsa");
  EXPECT_EQ(e.name, "Satellite EPIRB (406 MHz)");
  EXPECT_EQ(e.status, "ok");
  std::vector<std::string> tasks;
  for (const LSATask& t : e.tasks) {
    tasks.push_back(fmt::format("{}/{}", t.key, t.months));
    EXPECT_TRUE(t.last.empty() && t.due.empty());
    EXPECT_EQ(t.id.size(), 16u);
  }
  // Key and interval are compared as one text, in template order; "hru/24" is the hru task
  // repeated every 24 months.
  EXPECT_EQ(tasks, std::vector<std::string>({"test/12", "sbm/60", "battery/60", "hru/24"}));
  // The expiry flag is the template's, not the item's: nothing of it reaches the file.
  EXPECT_FALSE(Json(e.tasks[2]).contains("expiry"));

  const LSAItem u = newLSAItem("nosuch");
  // The unknown key survives as the item's type, though no name or tasks come with it.
  EXPECT_EQ(u.type, "nosuch");
  EXPECT_TRUE(u.name.empty() && u.tasks.empty());

  ASSERT_EQ(lsaTemplates.size(), 26u);
  for (const lsaTpl& t : lsaTemplates) {
    SCOPED_TRACE(std::string(t.key));
    EXPECT_FALSE(t.ru.empty());
    // Both notes are set or both are empty: a note in one language alone fails here.
    EXPECT_EQ(t.note.empty(), t.noteRu.empty());
    for (const lsaTplTask& k : t.tasks) EXPECT_FALSE(k.ru.empty()) << k.key;
  }
  EXPECT_EQ(lsaWeekly.size(), 5u);
  EXPECT_EQ(lsaMonthly.size(), 12u);
  for (const auto* list : {&lsaWeekly, &lsaMonthly})
    for (const LSACheck& c : *list) EXPECT_FALSE(c.ru.empty()) << c.id;
}

TEST(LSAStore, PutItemCleansAndKeepsPlace) {
  LSAStore s;
  // Category and status are matched by exact case: "FFE" and "Defect" aren't recognised and fall
  // back to "lsa" and "ok". The negative quantity becomes 0, and a 0 isn't written to JSON.
  LSAItem a{.cat = "FFE", .name = " Raft 1 ", .qty = -3, .status = "Defect"};
  a.tasks = {{.name = "  "}, {.name = " Service ", .months = -2, .last = "05.03.2025"}};
  const LSAItem got = s.putItem(a);
  EXPECT_EQ(got.name, "Raft 1");
  EXPECT_EQ(got.cat, "lsa");
  EXPECT_EQ(got.status, "ok");
  EXPECT_EQ(got.qty, 0);
  EXPECT_FALSE(Json(got).contains("qty"));
  ASSERT_EQ(got.tasks.size(), 1u);  // the blank task is dropped
  EXPECT_EQ(got.tasks[0].name, "Service");
  EXPECT_EQ(got.tasks[0].months, 0);
  // Dotted input is read day first, so 05.03.2025 is 5 March and not 3 May.
  EXPECT_EQ(got.tasks[0].last, "2025-03-05");
  EXPECT_EQ(got.tasks[0].id.size(), 16u);

  (void)s.putItem({.name = "B"});
  // The copy carries the id that putItem returned. That id makes the second call replace the first
  // entry in place instead of appending after "B".
  LSAItem again = got;
  again.name = "Raft 1 renamed";
  again.status = "ashore";
  (void)s.putItem(again);
  ASSERT_EQ(s.items.size(), 2u);
  EXPECT_EQ(s.items[0].name, "Raft 1 renamed");
  EXPECT_EQ(s.items[0].status, "ashore");
  // An id that matches nothing stays the item's own.
  EXPECT_EQ(s.putItem({.id = "own", .name = "C"}).id, "own");
}

TEST(LSADates, AddMonthsClampAndDaysBetween) {
  // The day is clamped to the target month and the year follows the month count: 13 months back
  // from January 2025 crosses two year ends and lands in December 2023. A leap day moved by 12
  // months becomes 28 February.
  const std::tuple<const char*, int, const char*> cases[] = {
      {"2024-01-31", 1, "2024-02-29"},
      {"2023-01-31", 1, "2023-02-28"},
      {"2024-02-29", 12, "2025-02-28"},
      {"2025-03-31", -1, "2025-02-28"},
      {"2025-01-15", -13, "2023-12-15"},
      {"2025-12-31", 2, "2026-02-28"},
      {"31.01.2024", 1, ""},  // not an ISO date
  };
  for (const auto& [d, n, want] : cases) EXPECT_EQ(addMonthsClamp(d, n), want) << d << " " << n;
  EXPECT_EQ(daysBetween("2025-03-01", "2025-02-28"), -1);
  // 2024 is a leap year, so 29 February lies between the two dates and the distance is 2, not 1.
  EXPECT_EQ(daysBetween("2024-02-28", "2024-03-01"), 2);
  EXPECT_EQ(daysBetween("2025-03-01", "soon"), 0);
}

TEST(LSADates, DueLevelWindows) {
  struct Case {
    const char* next;
    int months, soon;
    const char* want;
  };
  const std::string today = "2025-03-10";
  // The pairs sit on both sides of a window's edge, counted from 10 March. One month gives a sixth
  // of about 5 days, raised to 7, so the 17th is due and the 18th is ok. Three months give 15
  // days. Twelve months would give about 60, cut to the soon value of 30 or 10. A task due today
  // is still "due"; it turns "overdue" the day after.
  const Case cases[] = {
      {"2025-03-17", 1, 30, "due"},  {"2025-03-18", 1, 30, "ok"},
      {"2025-03-25", 3, 30, "due"},  {"2025-03-26", 3, 30, "ok"},
      {"2025-04-09", 6, 30, "due"},  {"2025-04-10", 12, 30, "ok"},
      {"2025-03-20", 12, 10, "due"}, {"2025-03-21", 12, 10, "ok"},
      {"2025-04-09", 0, 30, "due"},  // no interval: soon days
      {"2025-03-10", 1, 30, "due"},  {"2025-03-09", 1, 30, "overdue"},
      {"", 12, 30, "nodate"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dueLevel(today, c.next, c.months, c.soon), c.want) << c.next << " " << c.months;
}

TEST(LSAStore, ItemsOutLevelsAndOrder) {
  LSAStore s;
  const auto item = [](std::string name, std::string status, std::vector<LSATask> tasks) {
    return LSAItem{.name = std::move(name), .status = std::move(status), .tasks = std::move(tasks)};
  };
  const LSATask overdue{.name = "t", .months = 12, .last = "2024-03-01"};  // next 2025-03-01
  const LSATask due{.name = "t", .months = 12, .last = "2024-03-20"};      // next 2025-03-20
  const LSATask ok{.name = "t", .months = 12, .last = "2025-01-01"};
  const LSATask nodate{.name = "t", .months = 12};
  // With months 1 the window is 7 days, so a due date 20 days ahead is still "ok". Last plus one
  // month would give 9 April; the expected 30 March shows that the explicit date is used and
  // normalised.
  const LSATask explicitDue{.name = "t", .months = 1, .last = "2025-03-09", .due = "30.03.2025"};
  // Each item pits its status against its tasks. An overdue task outranks "defect", a due task
  // outranks "ashore", and "ashore" outranks a task without a date. The two bare items show the
  // status standing alone.
  s.items = {item("Zeta", "defect", {ok}),
             item("Ashore due", "ashore", {due}),
             item("Overdue defect", "defect", {overdue, ok}),
             item("Bare", "ok", {}),
             item("Bare ashore", "ashore", {}),
             item("Mixed", "ok", {ok, nodate}),
             item("Alpha ok", "ok", {ok}),
             item("Explicit", "ok", {explicitDue})};
  const auto out = s.itemsOut("2025-03-10");
  // The three "ok" rows show the tie-break: Explicit (30 March 2025) precedes Alpha ok (1 January
  // 2026) although its name sorts later, and Bare follows both because it has no next date.
  EXPECT_EQ(levels(out),
            std::vector<std::string>({"Overdue defect:overdue", "Zeta:defect", "Ashore due:due",
                                      "Bare ashore:ashore", "Mixed:nodate", "Explicit:ok",
                                      "Alpha ok:ok", "Bare:ok"}));
  // The item shows the date of its most urgent task, here nine days before 10 March, and not that
  // of its second, "ok" task.
  EXPECT_EQ(out[0].next, "2025-03-01");
  EXPECT_EQ(out[0].days, -9);
  // An explicit due date wins over last + months; the item without tasks comes last.
  EXPECT_EQ(out[5].next, "2025-03-30");
  EXPECT_TRUE(out[7].next.empty());
  EXPECT_EQ(out[7].days, 0);
  EXPECT_TRUE(Json(out[7])["tasks"].is_array());
}

TEST(LSAStore, InspectionStates) {
  LSAStore s;
  EXPECT_EQ(s.inspState("weekly", "2025-03-10").level, "never");
  struct Case {
    const char* kind;
    const char* last;
    const char* want;
    int days;
  };
  // A weekly round of 4 March falls due on the 11th, one day ahead, and is "due"; two days ahead
  // is still "ok". For the monthly kind three days ahead is "due" and four is "ok".
  const Case cases[] = {
      {"weekly", "2025-03-04", "due", 1}, {"weekly", "2025-03-02", "overdue", -1},
      {"weekly", "2025-03-05", "ok", 2},  {"monthly", "2025-02-13", "due", 3},
      {"monthly", "2025-02-14", "ok", 4},
  };
  for (const Case& c : cases) {
    // A fresh store per case, since the state is taken from the latest log of a kind and an
    // earlier case could otherwise decide a later one.
    LSAStore t;
    // The same w1 result goes into the monthly logs too: defects are counted by value, whether or
    // not the line belongs to that kind's checklist.
    ASSERT_TRUE(t.addLog({.kind = c.kind, .date = c.last, .res = {{"w1", "defect"}}}));
    const InspState st = t.inspState(c.kind, "2025-03-10");
    EXPECT_EQ(st.level, c.want) << c.kind << " " << c.last;
    EXPECT_EQ(st.days, c.days) << c.kind << " " << c.last;
    EXPECT_EQ(st.defects, 1);
  }
}

TEST(LSAStore, AddLogNormalisesReplacesAndCuts) {
  setClock(Time::fromCivil(2025, 3, 10, 8, 0));
  LSAStore s;
  const auto bad = s.addLog({.kind = "daily", .date = "2025-03-05"});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().code, "bad_request");
  EXPECT_EQ(bad.error().detail, "log");
  EXPECT_FALSE(s.addLog({.kind = "weekly", .date = "yesterday"}));
  EXPECT_TRUE(s.logs.empty());

  const std::string ru(130, 'x');
  ASSERT_TRUE(s.addLog({.kind = "weekly",
                        .date = "05.03.2025",
                        .by = "Бо" + ru,
                        .notes = {{"w1", " "}, {"w2", std::string(310, 'n')}},
                        .remarks = std::string(2100, 'r')}));
  ASSERT_TRUE(s.addLog({.kind = "monthly", .date = "2025-03-07"}));
  ASSERT_EQ(s.logs.size(), 2u);
  EXPECT_EQ(s.logs[0].date, "2025-03-07");  // newest first
  const LSALog& w = s.logs[1];
  EXPECT_EQ(w.date, "2025-03-05");
  // The two Cyrillic letters take two bytes each but count as one code point each, which leaves
  // 118 for the rest. A cut by bytes would leave 116.
  EXPECT_EQ(w.by, "Бо" + std::string(118, 'x'));  // 120 code points, not bytes
  EXPECT_EQ(w.notes.size(), 1u);
  EXPECT_EQ(w.notes.at("w2").size(), 300u);
  EXPECT_EQ(w.remarks.size(), 2000u);
  EXPECT_TRUE(Json(w)["res"].is_object());

  // Copied before the next addLog: w refers into s.logs, which that call sorts again, so
  // afterwards it could denote another log.
  const std::string id = w.id;
  const Time created = w.created;
  // The clock moves on a day, so an edit that stamped a new creation time would be caught below.
  setClock(Time::fromCivil(2025, 3, 11, 8, 0));
  ASSERT_TRUE(s.addLog({.id = id, .kind = "weekly", .date = "2025-03-09", .by = "CO"}));
  ASSERT_EQ(s.logs.size(), 2u);
  EXPECT_EQ(s.logs[0].id, id);  // re-sorted: now the newest
  EXPECT_EQ(s.logs[0].by, "CO");
  EXPECT_EQ(s.logs[0].created, created);
  // An id sent but not stored gets a fresh one.
  ASSERT_TRUE(s.addLog({.id = "gone", .kind = "weekly", .date = "2025-03-01"}));
  EXPECT_NE(s.logs.back().id, "gone");
  setClock(Time{});
}

}  // namespace
}  // namespace brinmar
