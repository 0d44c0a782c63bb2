#include "crew/expiry.h"

#include <gtest/gtest.h>

#include "core/state.h"
#include "reports/report.h"

namespace brinmar {
namespace {

Time day(std::string_view iso) { return *parseRFC3339(std::string(iso) + "T00:00:00Z"); }

TEST(DateCheckTexts, PluralsDatesAndLabels) {
  const std::pair<int, const char*> ru[] = {{1, "1 день"},   {2, "2 дня"},    {5, "5 дней"},
                                            {11, "11 дней"}, {12, "12 дней"}, {14, "14 дней"},
                                            {21, "21 день"}, {22, "22 дня"},  {111, "111 дней"},
                                            {-3, "-3 дня"},  {0, "0 дней"}};
  for (const auto& [n, want] : ru) EXPECT_EQ(ruDays(n), want) << n;
  EXPECT_EQ(enDays(1), "1 day");
  EXPECT_EQ(enDays(0), "0 days");
  EXPECT_EQ(enDays(2), "2 days");
  EXPECT_EQ(dmy("2025-05-05", "ru"), "05 мая 2025");
  EXPECT_EQ(dmy("2025-05-05", "en"), "05 May 2025");
  EXPECT_EQ(dmy("5.5.2025", "en"), "5.5.2025");
  EXPECT_EQ(capFirst("истекает сегодня"), "Истекает сегодня");
  EXPECT_EQ(capFirst(""), "");
  EXPECT_EQ(docLabel("coc", "CoC", "en"), "CoC");
  EXPECT_EQ(docLabel("coc", "Chief Mate", "en"), "CoC Chief Mate");
  EXPECT_EQ(docLabel("other", "Yellow fever", "ru"), "Документ Yellow fever");
  EXPECT_EQ(docLabel("visa", "Schengen", "en"), "Visa");
  EXPECT_EQ(docLabel("tattoo", "", "en"), "Document");
}

TEST(ExpiryReasons, GradesAgainstTodayAndThePortCall) {
  struct Case {
    const char* iso;
    std::string level;
    int days;
    std::string en;
  };
  const Case cases[] = {
      {"2025-02-28", "bad", -1, "expired 1 day ago"},
      {"2025-03-01", "bad", 0, "expires today"},
      {"2025-03-31", "bad", 30, "expires in 30 days"},
      {"2025-04-01", "warn", 31, "expires in 31 days"},
      {"2025-05-30", "warn", 90, "expires in 90 days"},
      {"2025-05-31", "info", 91, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.iso);
    const ExpiryGrade g = expiryReasons(c.iso, day("2025-03-01"), std::nullopt, 7);
    ASSERT_TRUE(g.ok);
    EXPECT_EQ(g.level, c.level);
    EXPECT_EQ(g.days, c.days);
    EXPECT_EQ(g.en.empty() ? "" : g.en[0], c.en);
  }
  EXPECT_EQ(expiryReasons("2025-02-28", day("2025-03-01"), std::nullopt, 7).ru[0],
            "просрочен 1 день назад");
  EXPECT_EQ(expiryReasons("2025-04-01", day("2025-03-01"), std::nullopt, 7).ru[0],
            "истекает через 31 день");
  EXPECT_FALSE(expiryReasons("01.04.2025", day("2025-03-01"), std::nullopt, 7).ok);

  // The ETA is 23:00 UTC on the 10th, the 11th at the port (+3 h).
  const PortCall call{.port = "Rotterdam",
                      .tz = 180,
                      .eta = *parseRFC3339("2025-03-10T23:00:00Z"),
                      .status = "planned"};
  const Time ref = day("2024-11-01");
  ExpiryGrade g = expiryReasons("2025-03-10", ref, call, 7);
  EXPECT_EQ(g.level, "bad");
  EXPECT_EQ(g.en, (std::vector<std::string>{"expires before arrival at Rotterdam (ETA 11 Mar)"}));
  EXPECT_EQ(g.ru, (std::vector<std::string>{"истечёт до прихода в Rotterdam (ETA 11 мар)"}));
  g = expiryReasons("2025-03-18", ref, call, 7);
  EXPECT_EQ(g.level, "warn");
  EXPECT_EQ(g.en, (std::vector<std::string>{"expires within 7 days after arrival at Rotterdam"}));
  EXPECT_EQ(expiryReasons("2025-03-19", ref, call, 7).level, "info");
  g = expiryReasons("2025-03-11", ref, call, 0);  // on the arrival day with no margin
  EXPECT_EQ(g.en, (std::vector<std::string>{"expires within 0 days after arrival at Rotterdam"}));
  EXPECT_EQ(g.ru, (std::vector<std::string>{"истечёт в течение 0 дней после прихода в Rotterdam"}));
  EXPECT_EQ(expiryReasons("2025-03-12", ref, call, 1).en[0],
            "expires within 1 day after arrival at Rotterdam");
  // An expired date gets no port reasons.
  EXPECT_EQ(expiryReasons("2024-10-30", ref, call, 7).en.size(), 1u);
}

TEST(NextPortCall, PlannedWithAnEtaNoOlderThan12Hours) {
  const Time nw = *parseRFC3339("2025-03-20T12:00:00Z");
  const std::unique_ptr<App> aMade = newBlankApp();
  App& a = *aMade;
  const auto at = [&nw](int h) { return nw.add(std::chrono::hours(h)); };
  reportsOf(a).ports = {
      {.port = "Arrived", .eta = at(5), .status = "arrived"},
      {.port = "Old", .eta = at(-13), .status = "planned"},
      {.port = "NoEta", .status = "planned"},
      {.port = "Later", .eta = at(40), .status = "planned"},
      {.port = "Recent", .eta = at(-11), .status = "planned"},
      {.port = "Tie", .eta = at(-11), .status = "planned"},
  };
  ASSERT_TRUE(nextPortCall(a, nw));
  EXPECT_EQ(nextPortCall(a, nw)->port, "Recent");
  reportsOf(a).ports.erase(reportsOf(a).ports.begin() + 4, reportsOf(a).ports.end());
  EXPECT_EQ(nextPortCall(a, nw)->port, "Later");
  reportsOf(a).ports.pop_back();
  EXPECT_FALSE(nextPortCall(a, nw));
}

TEST(SurveyItem, AnnualWindowsAroundTheAnniversary) {
  const Cert c{.id = "c1",
               .name = "International Load Line Certificate",
               .number = "LL-1",
               .issued = "2024-06-15",
               .expires = "2029-06-15"};
  const std::array<std::string, 2> none;
  auto item = surveyItem(c, "", {}, day("2025-08-01"), std::nullopt, none);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->id, "s:c1");
  EXPECT_EQ(item->level, "info");
  EXPECT_EQ(item->days, 45);
  EXPECT_EQ(item->date, "2025-09-15");
  EXPECT_EQ(item->msg.en,
            "Annual survey window is open: 15 Mar 2025 – 15 Sep 2025 — 45 days left (no "
            "endorsements on file — check the certificate)");
  EXPECT_FALSE(surveyItem(c, "", {"2025-06-20"}, day("2025-08-01"), std::nullopt, none));
  EXPECT_EQ(surveyItem(c, "", {"2024-01-01"}, day("2025-08-01"), std::nullopt, none)->level,
            "warn");
  EXPECT_EQ(surveyItem(c, "", {"2024-01-01"}, day("2025-08-16"), std::nullopt, none)->level, "bad");
  EXPECT_EQ(surveyItem(c, "", {}, day("2025-08-16"), std::nullopt, none)->level, "warn");
  // Closing before the arrival.
  const PortCall call{
      .port = "Busan", .eta = *parseRFC3339("2025-09-20T08:00:00Z"), .status = "planned"};
  item = surveyItem(c, "", {"2024-01-01"}, day("2025-07-01"), call, none);
  EXPECT_EQ(item->level, "bad");
  EXPECT_TRUE(item->msg.en.ends_with("; closes before arrival at Busan"));
  // On 2025-01-01 the next window opens in 73 days and the earlier ones are too early.
  EXPECT_FALSE(surveyItem(c, "", {}, day("2025-01-01"), std::nullopt, none));
  // An anniversary of the files names itself; 29 February falls back to the 28th.
  item = surveyItem(c, "2000-02-29", {}, day("2025-03-01"), std::nullopt, none);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->date, "2025-05-28");
  EXPECT_TRUE(item->msg.en.ends_with(" · anniversary 29 Feb")) << item->msg.en;
  EXPECT_EQ(annivIn(2025, day("2000-02-29")), day("2025-02-28"));
  EXPECT_EQ(annivIn(2024, day("2000-02-29")), day("2024-02-29"));
}

TEST(SurveyItem, IntermediateAndExplicitWindows) {
  const std::array<std::string, 2> none;
  const Cert smc{.id = "c2",
                 .name = "Safety Management Certificate",
                 .issued = "2023-05-01",
                 .expires = "2028-05-01"};
  EXPECT_FALSE(surveyItem(smc, "", {}, day("2025-02-20"), std::nullopt, none));
  auto item = surveyItem(smc, "", {}, day("2025-03-10"), std::nullopt, none);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->level, "info");
  EXPECT_EQ(item->days, 52);
  EXPECT_EQ(item->date, "2026-05-01");
  EXPECT_EQ(item->msg.en,
            "Intermediate verification window opens in 52 days: 01 May 2025 – 01 May 2026");
  // Valid for less than four years: no intermediate verification.
  const Cert shortSmc{
      .name = "Safety Management Certificate", .issued = "2024-06-01", .expires = "2028-05-01"};
  EXPECT_FALSE(surveyItem(shortSmc, "", {}, day("2025-06-10"), std::nullopt, none));

  // An explicit window that closed yesterday.
  const Cert any{.id = "c3", .name = "Something", .expires = "2030-01-01"};
  const std::array<std::string, 2> win = {"2025-01-10", "2025-02-28"};
  item = surveyItem(any, "", {}, day("2025-03-01"), std::nullopt, win);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->level, "bad");
  EXPECT_EQ(item->days, -1);
  EXPECT_EQ(item->msg.en, "Annual survey window closed on 28 Feb 2025 with no endorsement on file");
  for (const char* e : {"2025-02-01", "2025-01-09", "2025-03-01"})
    EXPECT_FALSE(surveyItem(any, "", {e}, day("2025-03-01"), std::nullopt, win)) << e;
  EXPECT_TRUE(surveyItem(any, "", {"2025-03-02"}, day("2025-03-01"), std::nullopt, win));
}

}  // namespace
}  // namespace brinmar
