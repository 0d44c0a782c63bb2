#include "crew/crew.h"

#include <gtest/gtest.h>

namespace brinmar {
namespace {

TEST(CertDaysLeft, WholeDaysFromTheClocksDate) {
  const Time now = *parseRFC3339("2026-03-10T23:59:00Z");
  struct Case {
    std::string expires;
    std::optional<int> want;
  };
  const Case cases[] = {
      {"2026-04-24", 45},           {"2026-03-10", 0},
      {"2026-03-08", -2},           {"", std::nullopt},
      {"2026-02-30", std::nullopt},  // no such day
      {"10.03.2026", std::nullopt}, {"2026-3-10", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expires);
    EXPECT_EQ(daysLeft(Cert{.expires = c.expires}, now), c.want);
  }
  // The clock's date is taken in UTC, whatever zone the clock was frozen with.
  EXPECT_EQ(daysLeft(Cert{.expires = "2026-03-10"}, *parseRFC3339("2026-03-11T01:00:00+06:00")), 0);
}

TEST(NormDate, CommonLayoutsDayFirst) {
  struct Case {
    std::string in, want;
  };
  const Case cases[] = {
      {" 3.4.2025 ", "2025-04-03"},  {"03/04/2025", "2025-04-03"},  // numeric dates are day first
      {"Apr 3, 2025", "2025-04-03"}, {"03.04.25", "2025-04-03"},       {"03.04.70", "1970-04-03"},
      {"03.04.68", "2068-04-03"},    {"12 MARCH  2024", "2024-03-12"},  // any case, a run of blanks
      {"5 sep 2026", "2026-09-05"},  {"05-Mar-2026", "2026-03-05"},    {"2026/03/05", "2026-03-05"},
      {"2024-02-29", "2024-02-29"},  {"31.02.2025", "31.02.2025"},  // no such day
      {"2025-4-3", "2025-4-3"},                                     // not a layout
      {"next week", "next week"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(normDate(c.in), c.want);
  }
}

TEST(CertJSON, NewMembersAreLeftOutWhenEmptyAndOldFilesLoad) {
  Json j = Cert{.name = "IOPP", .noDate = true, .expRaw = "see attached"};
  EXPECT_EQ(j["noDate"], true);
  EXPECT_EQ(j["expRaw"], "see attached");
  EXPECT_FALSE(j.contains("survey"));
  const Cert old = Json::parse(R"({"id":"c1","name":"SMC","expires":"2027-01-31",
      "updated":"0001-01-01T00:00:00Z","permanent":false})")
                       .get<Cert>();
  EXPECT_EQ(old.expires, "2027-01-31");
  EXPECT_FALSE(old.noDate);
  EXPECT_FALSE(Json(old).contains("noDate"));
}

TEST(SamePerson, NamesRanksAndConflicts) {
  struct Case {
    const char* name;
    CrewMember a, b;
    bool want;
  };
  const Case cases[] = {
      {"capitals and an initial, rank aliases",
       {.family = "SMITH", .given = "John", .rank = "C/O"},
       {.family = "Smith", .given = "J.", .rank = "Chief Officer"},
       true},
      {"dates of birth differ",
       {.family = "SMITH", .given = "John", .dob = "1980-01-02"},
       {.family = "Smith", .given = "J.", .dob = "1980-02-01"},
       false},
      {"a longer given name",
       {.family = "Smith", .given = "John Paul"},
       {.family = "Smith", .given = "John"},
       true},
      {"another given name",
       {.family = "Smith", .given = "John"},
       {.family = "Smith", .given = "Peter"},
       false},
      {"one word needs equal ranks",
       {.family = "Smith", .rank = "Capt."},
       {.family = "Smith", .given = "John", .rank = "Master"},
       true},
      {"one word without ranks", {.family = "Smith"}, {.family = "Smith", .given = "John"}, false},
      {"passport numbers alike by key",
       {.family = "Smith", .given = "John", .docNo = "12 3456789"},
       {.family = "Smith", .given = "John", .docNo = "123456789"},
       true},
      {"a placeholder is not compared",
       {.family = "Smith", .given = "John", .docNo = "N/A"},
       {.family = "Smith", .given = "John", .docNo = "123456789"},
       true},
      {"seaman's books differ",
       {.family = "Smith", .given = "John", .seamanBook = "SB-1111"},
       {.family = "Smith", .given = "John", .seamanBook = "SB-2222"},
       false},
      {"an empty rank fits any",
       {.family = "Smith", .given = "John"},
       {.family = "Smith", .given = "John", .rank = "Cook"},
       true},
      {"ranks conflict",
       {.family = "Smith", .given = "John", .rank = "Cook"},
       {.family = "Smith", .given = "John", .rank = "Ch. Eng."},
       false},
      {"each word serves one",
       {.family = "Lee", .given = "Lee"},
       {.family = "Lee", .given = "Ann"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(samePerson(c.a, c.b), c.want);
    EXPECT_EQ(samePerson(c.b, c.a), c.want);
  }
  EXPECT_EQ(rankKey(" Ch. Eng. "), "ce");
  EXPECT_EQ(rankKey("Chief-Officer"), "co");
  EXPECT_EQ(rankKey("O.S."), "o s");
  EXPECT_EQ(normHead(" Passport # "), "passport");
  EXPECT_EQ(normHead("Given name(s)"), "given name s");
  EXPECT_EQ(normHead("Паспорт №"), "паспорт");
}

TEST(ParseExpiry, StatesOfAnExpiryText) {
  struct Case {
    const char* in;
    std::string iso, state;
  };
  const Case cases[] = {
      {"", "", "empty"},
      {" - ", "", "empty"},
      {"00.00.0000", "", "empty"},
      {"none", "", "empty"},
      {"Unlimited", "", "unlimited"},
      {"бессрочно", "", "unlimited"},
      {"9999-12-31", "", "unlimited"},
      {"31.12.2026", "2026-12-31", "date"},
      {"valid to 5 Mar 2027", "2027-03-05", "date"},
      {"31.02.2026", "", "unparsed"},
      {"see attached", "", "unparsed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    const ExpiryRead r = parseExpiry(c.in, "");
    EXPECT_EQ(r.iso, c.iso);
    EXPECT_EQ(r.state, c.state);
  }
}

}  // namespace
}  // namespace brinmar
