/*
 * Checks the finders with small hand-made mails, crew lists and signatures under a fixed program
 * clock, and pcTZ against the system's own date command. Most cases pair an accepted input with a
 * near miss, so that a loosened pattern or limit shows up. The pcTZ test changes the TZ variable
 * of the whole process and has to put it back.
 */
#include "auto/finders.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstdio>
#include <string>

#include "core/clock.h"
#include "platform/tz.h"

namespace brinmar {
namespace {

const Time kNow = Time::fromCivil(2026, 5, 8, 6, 0);

// Ages count back from kNow, so a larger hoursAgo means an older mail.
MailItem sent(std::string subject, std::string body, int hoursAgo) {
  MailItem m;
  m.subject = std::move(subject);
  m.body = std::move(body);
  m.received = kNow.add(-std::chrono::hours(hoursAgo));
  return m;
}

// Puts a sign-off before the given lines, so that they form a signature for roleFromSent to read.
std::string regards(std::string_view lines) {
  return "Noted, thanks.\n\nBest regards,\n" + std::string(lines);
}

class Finders : public testing::Test {
 protected:
  void SetUp() override { setClock(kNow); }
  // Ends the hold of kNow, so that the fixed time does not reach tests that run later.
  void TearDown() override { setClock(Time{}); }
};

TEST_F(Finders, ShipsTimeFromOwnReportsTheLaterWins) {
  const MailItem lt = sent("Noon report 07 May", "Pos ...\nLT (UTC+3)\n", 30);
  const MailItem smt = sent("NOON REPORT", "Ship's time UTC-5 from today", 10);
  // smt is 10 hours old and lt 30, so smt wins with -5 * 60 = -300. In the next check the winner
  // is listed first, which shows that age decides and not position.
  EXPECT_EQ(tzFromSent({lt, smt}), -300);
  EXPECT_EQ(tzFromSent({sent("Noon report", "LT (UTC+3)", 5), smt}), 180);
  EXPECT_EQ(tzFromSent({sent("Departure report", "LT (UTC 3)", 5)}), 180);  // no sign
  // 15 hours are refused and that mail gives nothing, though its second pattern would read.
  EXPECT_EQ(tzFromSent({lt, sent("Noon report", "LT (UTC+15) ship's time UTC+2", 1)}), 180);
  EXPECT_EQ(tzFromSent({sent("Re: position", "LT (UTC+3)", 1)}), std::nullopt);  // no report
  EXPECT_EQ(tzFromMatch("−", "9", "30"), -570);                                  // U+2212
  EXPECT_EQ(tzFromMatch("–", "12", ""), -720);
  EXPECT_EQ(tzFromMatch("+", "14", "30"), std::nullopt);  // beyond +14:00
}

TEST_F(Finders, LongitudeOnlyFromRecentOwnPositions) {
  const std::string body = "Position 12-34.5S 045-00.0W\nSpeed 12.5";
  // 80 hours is outside the 72-hour window; the same mail at 10 hours is accepted, and its W makes
  // the longitude negative.
  EXPECT_EQ(lonFromSent({sent("Position update", body, 80)}), std::nullopt);
  EXPECT_EQ(lonFromSent({sent("Position update", body, 10)}), -45.0);
  const auto east = lonFromSent(
      {sent("Arrival report", "12-34.5N 172-36.0E", 2), sent("Position update", body, 10)});
  ASSERT_TRUE(east);
  // 172 degrees 36.0 minutes is 172 + 36 / 60 = 172.6, which a double cannot hold exactly, hence
  // the tolerance.
  EXPECT_NEAR(*east, 172.6, 1e-9);
  EXPECT_EQ(lonFromSent({sent("Crew list", body, 1)}),
            std::nullopt);  // neither report nor position
}

TEST_F(Finders, MasterFromTheCrewList) {
  const CrewMember master{.family = "SMITH", .given = "john", .rank = "Master"};
  const CrewMember captain{.family = "Brown", .given = "Ann", .rank = " Captain "};
  const CrewMember capt{.family = "IVANOV", .given = "PETR", .rank = "Capt."};
  const CrewMember co{.family = "Lee", .given = "Kim", .rank = "Chief Officer"};
  EXPECT_EQ(masterFromCrew({master, captain, co}), "");  // two of them
  EXPECT_EQ(masterFromCrew({co, capt}), "Petr Ivanov");
  EXPECT_EQ(masterFromCrew({co, CrewMember{.family = "Орлов", .given = "Иван", .rank = "Капитан"}}),
            "Иван Орлов");
  EXPECT_EQ(masterFromCrew({co}), "");
}

TEST_F(Finders, CompanyFromTheSignature) {
  const std::string sig =
      "Capt. John Smith\nMaster\nMV Nordic Star\nBlue Ocean Shipping Ltd\nTel +30 210 000";
  EXPECT_EQ(companyFromSignature(sig, "Nordic Star"), "Blue Ocean Shipping Ltd");
  // Both lines must fail: the first has a company word but starts with the vessel's name, the
  // second is a mail address.
  EXPECT_EQ(companyFromSignature("Nordic Star Shipping\nmaster@blue-ocean.gr", "Nordic Star"), "");
  EXPECT_EQ(companyFromSignature(sig, "Al Noor"), "");  // first word under 3 bytes
  EXPECT_EQ(companyFromSignature("", "Nordic Star"), "");
}

TEST_F(Finders, RoleByMostSignatures) {
  const MailItem co = sent("x", regards("John Smith\nChief Officer\nMV Nordic Star"), 1);
  const MailItem master = sent("x", regards("Capt. A. Brown\nMaster, MV Nordic Star"), 1);
  EXPECT_EQ(roleFromSent({co, master, co}), "co");
  // One vote each for "3o" and "2o"; the tie goes to the alphabetically first.
  EXPECT_EQ(roleFromSent({sent("x", regards("3/O Lee"), 1), sent("x", regards("2nd Officer"), 1)}),
            "2o");
  EXPECT_EQ(roleFromSent({sent("x", "no signature at all", 1)}), "");
}

TEST_F(Finders, FlagFromCallSignAndSystemFromMail) {
  EXPECT_EQ(flagFromCallSign("3fab7"), "Panama");
  EXPECT_EQ(flagFromCallSign(" 9V1234 "), "Singapore");
  EXPECT_EQ(flagFromCallSign("SY1234"), "Greece");
  EXPECT_EQ(flagFromCallSign("V7"), "");  // two characters say nothing
  EXPECT_EQ(flagFromCallSign("ZZ123"), "");

  const MailItem amos = sent("Jobs", "Please update AMOS today", 1);
  EXPECT_EQ(shipSystemFromMail({amos}), "");
  EXPECT_EQ(shipSystemFromMail({amos, sent("AMOS sync", "", 2)}), "amos");
  EXPECT_EQ(shipSystemFromMail({sent("x", "amos", 1), sent("amos", "", 1)}), "");  // case matters
  // The votes come from both lists: PAL e3 in the inbox and MariApps in the sent items make 2 for
  // "pal", against 1 for "shipnet".
  EXPECT_EQ(shipSystemFromMail({sent("x", "PAL e3 login", 1)}, {sent("ShipNet", "MariApps", 1)}),
            "pal");
}

// The offset `date +%z` prints under the zone, in minutes.
int dateOffset(const char* zone) {
  // A separate process works out the offset, so the test does not compare the program's zone code
  // with itself. The failure value 9999 rounds to 9990, which no case expects.
  const std::string cmd = std::string("TZ=") + zone + " date +%z";
  std::array<char, 16> buf{};
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return 9999;
  const bool got = std::fgets(buf.data(), buf.size(), p) != nullptr;
  ::pclose(p);
  if (!got) return 9999;
  const std::string z(buf.data());
  // "+0545" gives 5 * 60 + 45 = 345; the sign is applied afterwards so that it covers the minutes
  // too.
  const int v = std::stoi(z.substr(1, 2)) * 60 + std::stoi(z.substr(3, 2));
  return z[0] == '-' ? -v : v;
}

TEST(PcTZ, FollowsThePCsZoneInWholeHalfHours) {
  const char* old = ::getenv("TZ");
  // The text is copied because setenv may invalidate the pointer from getenv.
  const std::string saved = old ? old : "";
  struct Case {
    const char* zone;
    int want;
  };
  // Kathmandu, at 345, is the case that needs rounding. Kiritimati and GMT+12 sit exactly on the
  // two limits, which must be accepted.
  for (const Case& c : {Case{"Asia/Kathmandu", 330}, Case{"Pacific/Kiritimati", 840},
                        Case{"Etc/GMT+12", -720}, Case{"Pacific/Marquesas", -570}}) {
    SCOPED_TRACE(c.zone);
    ::setenv("TZ", c.zone, 1);
    setZoneClock(nullptr);  // drops the cached zone
    EXPECT_EQ(pcTZ(), c.want);
    EXPECT_EQ(pcTZ(), dateOffset(c.zone) / 30 * 30);
  }
  // An unset TZ and an empty one differ, so the old pointer, not the saved text, decides how to
  // restore it.
  if (old)
    ::setenv("TZ", saved.c_str(), 1);
  else
    ::unsetenv("TZ");
  setZoneClock(nullptr);
}

}  // namespace
}  // namespace brinmar
