/*
 * Checks the exact wording, order and source of the items smartReply makes. Each test fills the
 * fresh app's registers in memory, sends a mail through ask and compares labels, so a changed
 * space or rounding fails. Within a test the registers keep what earlier steps stored, so the
 * order of steps matters. Dates and ages are counted from a test clock that stands at 8 May 2026,
 * 06:00 UTC.
 */
#include "desk/smartreply.h"

#include <gtest/gtest.h>

#include "core/test_app.h"
#include "crew/crew.h"
#include "engine/engine.h"
#include "reports/report.h"

namespace brinmar {
namespace {

class SmartReplyTest : public FreshAppTest {
 protected:
  // The sender is fixed, so the greeting stays the same; it uses the first word of the name.
  SmartReply ask(const std::string& subject, const std::string& body) {
    return smartReply(*a,
                      MailItem{.subject = subject, .senderName = "Olga Lindqvist", .body = body});
  }
  std::vector<std::string> whats(const SmartReply& r) {
    std::vector<std::string> w;
    for (const SmartItem& i : r.items) w.push_back(i.what);
    return w;
  }
  // The lower-case p shows whether a label prints the passport number as stored (pAho) or in
  // capitals (PBERG).
  void crew(std::string family, std::string exp) {
    crewOf(*a).crew.push_back(
        {.family = family, .given = "Jan", .rank = "AB", .docNo = "p" + family, .docExp = exp});
  }
};

// With no question recognised the items are empty and the text is a plain acknowledgement;
// otherwise the items are numbered from 1 under an opening line.
TEST_F(SmartReplyTest, TextAndOrderOfItems) {
  SmartReply r = ask("Hello", "Good morning, all fine here.");
  EXPECT_EQ(r.text,
            "Dear Olga,\n\nGood day.\n\nWell noted, will comply.\n\nBest regards,\n{SIGNATURE}");
  EXPECT_TRUE(r.items.empty());
  EXPECT_EQ(jsonText(Json(r)), R"({"text":")" +
                                   std::string("Dear Olga,\\n\\nGood day.\\n\\nWell noted, will "
                                               "comply.\\n\\nBest regards,\\n{SIGNATURE}") +
                                   R"(","items":[],"greet":"Olga"})");

  // Table order, whatever the mail's; no port call and no data: placeholders.
  r = ask("Cash", "Please advise your ROB and your ETA, and cash to master.");
  EXPECT_EQ(whats(r), (std::vector<std::string>{"eta", "rob", "ctm"}));
  EXPECT_EQ(
      r.text,
      "Dear Olga,\n\nGood day.\n\nPlease find below the requested information:\n\n"
      "1. ETA: {ETA}\n2. ROB: {ROB}\n3. Cash to master required at the next port: USD "
      "{CASH}.\n\nKindly advise if anything further is required.\n\nBest regards,\n{SIGNATURE}");
  EXPECT_EQ(jsonText(Json(SmartItem{"crew", "x", "Crew list"})),
            R"({"what":"crew","label":"x","from":"Crew list"})");

  // Crew change wording beside a passport question must give the passport item alone, without a
  // crew list.
  EXPECT_EQ(whats(ask("Crew change", "crew change and passport validity of off-signers")),
            (std::vector<std::string>{"passports"}));
}

TEST_F(SmartReplyTest, PassportLimitDay) {
  // No port call: the limit is now (2026-05-08) plus 6 months.
  crew("Berg", "2026-11-08");
  // An expiry on the limit day itself still counts as valid; one day less, below, makes the same
  // passport an exception.
  EXPECT_EQ(ask("", "passport validity please").items[0].label,
            "Passports of all 1 crew are valid for more than 6 months after arrival (earliest "
            "expiry 08 NOV 2026).");
  crewOf(*a).crew[0].docExp = "2026-11-07";
  crew("Aho", "");
  // Aho was added second yet is named first. A missing date is an exception, and the total of 2
  // includes the exceptions.
  EXPECT_EQ(ask("", "passport validity please").items[0].label,
            "Passports of all 2 crew are valid for more than 6 months after arrival, except: Jan "
            "Aho (no expiry date); Jan Berg, AB: PBERG valid until 07 NOV 2026.");
  // A family name in the question, matched whatever its case, narrows the answer to that person;
  // an empty expiry prints as nothing.
  EXPECT_EQ(ask("", "passport validity of Mr AHO").items[0].label,
            "Passports: Jan Aho, AB: passport pAho valid until .");
}

// The two passes put the report at 05:30 and 05:29. At 30 minutes the source is the plain report,
// at 31 it says carried forward, while the rounded amounts stay equal. Fuel keeps one decimal
// (774.64 gives 774.6), fresh water none (169.5 gives 170), and rob_lo is not listed.
TEST_F(SmartReplyTest, RobCarriedForwardAfterHalfAnHour) {
  a->profile.tz = 0;
  for (int ago : {30, 31}) {
    reportsOf(*a).reports = {{.id = "n",
                              .type = "noon",
                              .when = now().add(-std::chrono::minutes(ago)),
                              .fields = {{"rob_vlsfo", "774.64"},
                                         {"rob_mgo", "90.4"},
                                         {"rob_lo", "3890"},
                                         {"rob_fw", "169.5"}}}};
    const SmartItem i = ask("", "ROB please").items.at(0);
    EXPECT_EQ(i.label, "Present ROB: VLSFO 774.6 MT, MGO 90.4 MT, FW 170 MT.");
    EXPECT_EQ(i.from, ago == 30 ? "noon report 08 May 05:30"
                                : "noon report 08 May 05:29, carried forward at average burn");
  }
}

TEST_F(SmartReplyTest, ReceivingTanks) {
  const auto tank = [](std::string id, std::string name, std::string grade, double cap,
                       double rate) {
    FuelTank t{.id = id, .name = name, .grade = grade, .capacity = cap};
    t.recvRate = rate;
    return t;
  };
  // Free space is counted up to 98% of capacity: t1 has 490 less 480 observed, so 10 m³, and t3
  // has 98 less 10, so 88. t4 has no sounding line and counts as empty, 98. The settling tank is
  // left out although its grade matches.
  engOf(*a).Tanks = {tank("t1", "VLSFO 1P", "vlsfo", 500, 0),
                     tank("t2", "VLSFO Settling Tank", "vlsfo", 50, 0),
                     tank("t3", "MGO 2S", "mgo", 100, 120), tank("t4", "MGO 3S", "mgo", 100, 0)};
  SoundLine l1{.tank = "t1"}, l3{.tank = "t3"};
  l1.vObs = 480;
  l3.vObs = 10;
  // The newer round counts, wherever it stands in the list.
  engOf(*a).Rounds = {
      SoundRound{.id = "old", .when = *parseRFC3339("2026-03-01T08:00:00Z")},
      SoundRound{.id = "new", .when = *parseRFC3339("2026-03-02T08:00:00Z"), .lines = {l1, l3}}};
  auto r = ask("", "receiving tanks for VLSFO please").items;
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].label,
            "Receiving tanks (VLSFO): VLSFO 1P (10 m³ free of 500 m³); total available 10 m³.");
  EXPECT_EQ(r[1].label, "Max pumping rate: {RATE} m³/h at the manifold.");
  EXPECT_TRUE(r[1].miss);
  r = ask("", "receiving tanks for LSMGO").items;
  EXPECT_EQ(r[0].label,
            "Receiving tanks (MGO): MGO 2S (88 m³ free of 100 m³), MGO 3S (98 m³ free of 100 m³); "
            "total available 186 m³.");
  // A rate of 0 counts as not set, so t3's 120 is used alone and the source tells how many tanks
  // gave one.
  EXPECT_EQ(r[1].label, "Max pumping rate: 120 m³/h at the manifold.");
  EXPECT_EQ(r[1].from, "Fuel and tanks — receiving rate (set for 1 of 2 receiving tanks)");
  engOf(*a).Tanks.clear();
  r = ask("", "receiving tanks").items;
  EXPECT_EQ(r[0].label, "Receiving tanks (VLSFO): {TANKS}.");
}

TEST_F(SmartReplyTest, NoonDraftAndEtaFromReports) {
  reportsOf(*a).reports.push_back(Report{.id = "n1",
                                         .type = "noon",
                                         .when = *parseRFC3339("2026-05-07T06:00:00Z"),
                                         .fields = {{"tz", "360"},
                                                    {"latD", "3"},
                                                    {"latM", "24.5"},
                                                    {"latH", "N"},
                                                    {"lonD", "89"},
                                                    {"lonM", "20.1"},
                                                    {"lonH", "E"},
                                                    {"course", "062"},
                                                    {"dist", "300"},
                                                    {"steam", "24"},
                                                    {"windBf", "5"},
                                                    {"draftF", "12.45"},
                                                    {"draftA", "12.85"}}});
  reportsOf(*a).ports.push_back(PortCall{.id = "p1",
                                         .port = "Singapore",
                                         .tz = 480,
                                         .eta = *parseRFC3339("2026-05-10T02:00:00Z"),
                                         .status = "planned"});
  auto r = ask("", "Please send noon position, arrival draft and your ETA").items;
  // Three questions give four items, because the noon position brings a weather line with it. The
  // ETA comes before the draft although the mail asks for it last.
  ASSERT_EQ(r.size(), 4u);
  // The average speed is dist over steam: 300 / 24 = 12.5.
  EXPECT_EQ(r[0].label,
            "Noon position 07 May (0600 UTC): 03-24.5N  089-20.1E, course 062, avg speed 12.5 kn.");
  EXPECT_EQ(r[0].from, "Noon report 07 May 2026 06:00 UTC");
  EXPECT_EQ(r[1].label, "Weather at noon: wind  BF 5.");
  EXPECT_EQ(r[2].label, "ETA Singapore: 10 MAY 2026 1000 LT (10 MAY 2026 0200 UTC), WP/AGW.");
  EXPECT_EQ(r[2].from, "Port call Singapore");
  EXPECT_EQ(
      r[3].label,
      "Expected arrival draft: fwd 12.45 m / aft 12.85 m (even keel ±0.1 m by fuel consumption).");
}

}  // namespace
}  // namespace brinmar
