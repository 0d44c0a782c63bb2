/*
 * Checks the day counts, levels, JSON form and expiry reading of certificates. The clock and the
 * zone are shared by the whole program, so a test that sets a fixed time or another zone puts the
 * old state back before it ends; otherwise the tests after it would count from the wrong day.
 */
#include "crew/certs_crew.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/clock.h"
#include "platform/tz.h"

namespace brinmar {
namespace {

TEST(CertDaysLeft, WholeDaysFromTheClocksDateInItsZone) {
  // One minute before midnight: a count from the moment instead of the date would lose nearly a
  // day.
  const Time at = *parseRFC3339("2026-03-10T23:59:00Z");
  setClock(at);
  struct Case {
    std::string expires;
    std::optional<int> want;
  };
  // Dates in another form, or without leading zeros, give no count at all rather than a guessed
  // one.
  const Case cases[] = {
      {"2026-04-24", 45},           {"2026-03-10", 0},
      {"2026-03-08", -2},           {"", std::nullopt},
      {"2026-02-30", std::nullopt},  // no such day
      {"10.03.2026", std::nullopt}, {"2026-3-10", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expires);
    EXPECT_EQ(daysLeft(Cert{.expires = c.expires}, at), c.want);
  }
  // 01:00 at +06:00 is still the 10th in UTC, but the clock's day is the 11th.
  const Time east = *parseRFC3339("2026-03-11T01:00:00+06:00");
  setClock(east);
  // The 10th is already yesterday for this clock; counted by the UTC date the result would be 0.
  EXPECT_EQ(daysLeft(Cert{.expires = "2026-03-10"}, now()), -1);
  setClock(Time{});
}

TEST(CertDaysLeft, TheRunningClockCountsInThePCsZone) {
  setClock(Time{});  // running: it reads UTC
  // Copied into a string because setenv may overwrite or release the storage that getenv points
  // to.
  const std::string old = getenv("TZ") ? getenv("TZ") : "";
  // Kept apart from the text, since an unset TZ and an empty one do not mean the same and each
  // must be restored as it was.
  const bool had = getenv("TZ") != nullptr;
  setenv("TZ", "Asia/Tokyo", 1);
  setZoneClock(nullptr);  // the zone read again
  // 20:00 UTC on the 10th is the 11th in Tokyo.
  EXPECT_EQ(clockToday(*parseRFC3339("2026-03-10T20:00:00Z")), Time::fromCivil(2026, 3, 11));
  // Tokyo has reached the 11th, so the certificate ends today; by the UTC date one day would be
  // left.
  EXPECT_EQ(daysLeft(Cert{.expires = "2026-03-11"}, *parseRFC3339("2026-03-10T20:00:00Z")), 0);
  if (had) {
    setenv("TZ", old.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  // Has to follow the change of TZ, or the zone read for Tokyo would stay in use.
  setZoneClock(nullptr);
}

TEST(CertLevel, ByDaysLeftThenPermanence) {
  setClock(*parseRFC3339("2026-03-10T12:00:00Z"));
  struct Case {
    Cert c;
    std::string want;
  };
  // The cases sit on both sides of the limits: from 10 March, 9 April is 30 days away and 10 April
  // 31, 8 June is 90 and 9 June 91. An unreadable date leaves the decision to the permanent flag.
  const Case cases[] = {
      {{.expires = "2026-03-10"}, "d30"},    {{.expires = "2026-03-09"}, "expired"},
      {{.expires = "2026-04-09"}, "d30"},    {{.expires = "2026-04-10"}, "d60"},
      {{.expires = "2026-06-08"}, "d90"},    {{.expires = "2026-06-09"}, "ok"},
      {{.expires = "31.12.2030"}, "nodate"}, {{.expires = "31.12.2030", .permanent = true}, "perm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.c.expires);
    EXPECT_EQ(certLevel(c.c, now()), c.want);
  }
  // A permanent certificate with a date counts by its date.
  const Cert both{.expires = "2026-03-09", .permanent = true};
  // State and level must agree here: the flag does not hide that the date has passed.
  EXPECT_EQ(expiryState(both), "date");
  EXPECT_EQ(certLevel(both, now()), "expired");
  EXPECT_EQ(expiryState(Cert{.permanent = true}), "unlimited");
  EXPECT_EQ(expiryState(Cert{.noDate = true, .expRaw = "see attached"}), "nodate");
  setClock(Time{});
}

TEST(FmtDMY, CapitalDateOfAYearMonthDayOnly) {
  EXPECT_EQ(fmtDMY("2031-03-05"), "05 MAR 2031");
  // Day-first text is not reordered or reformatted, only handed back.
  EXPECT_EQ(fmtDMY("5.3.2031"), "5.3.2031");
}

TEST(CertJSON, EmptyMembersAreLeftOutAndOldFilesLoad) {
  const Json bare = Cert{.id = "c1", .name = "IOPP"};
  std::vector<std::string> keys;
  for (const auto& [k, v] : bare.items()) keys.push_back(k);
  // number is empty and updated was never set, yet both keys are there.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "number", "updated"}));
  // permanent and noDate together is a mix applyExpiry does not produce; it shows that to_json
  // judges each member by itself.
  Json j = Cert{.name = "IOPP", .size = 12, .permanent = true, .noDate = true, .expRaw = "x"};
  EXPECT_EQ(j["size"], 12);
  EXPECT_EQ(j["permanent"], true);
  EXPECT_EQ(j["noDate"], true);
  EXPECT_EQ(j["expRaw"], "x");
  // A file of the time every member was written still loads.
  const Cert old = Json::parse(R"({"id":"c1","name":"SMC","number":"","issuer":"","issued":"",
      "expires":"2027-01-31","fileRel":"","fileName":"","size":0,
      "updated":"0001-01-01T00:00:00Z","permanent":false})")
                       .get<Cert>();
  EXPECT_EQ(old.expires, "2027-01-31");
  EXPECT_FALSE(old.noDate);
  // Saving the loaded record again drops the members that were stored empty.
  EXPECT_FALSE(Json(old).contains("noDate"));
  EXPECT_FALSE(Json(old).contains("issuer"));
}

TEST(ParseExpiry, StatesOfAnExpiryText) {
  struct Case {
    const char* in;
    std::string iso, state;
  };
  // The cases follow the order of the readers. 1893456000 is the start of 2030 in seconds, and the
  // same moment in milliseconds with +0300 still gives 1 January. An impossible day such as
  // 31.02.2026 is "unparsed", not moved into March.
  const Case cases[] = {
      {"", "", "empty"},
      {" - ", "", "empty"},
      {"—", "", "empty"},
      {"00.00.0000", "", "empty"},
      {"none", "", "empty"},
      {"0001-01-01T00:00:00Z", "", "empty"},
      {"Unlimited", "", "unlimited"},
      {"N/A", "", "unlimited"},
      {" Valid indefinitely. ", "", "unlimited"},
      {"Бессрочно", "", "unlimited"},
      {"не ограничено", "", "unlimited"},
      {"9999-12-31", "", "unlimited"},
      {"31-Dec-9999", "", "unlimited"},
      {"2030-05-01T00:00:00Z", "2030-05-01", "date"},
      {"/Date(1893456000000)/", "2030-01-01", "date"},
      {"\\/Date(1893456000000+0300)\\/", "2030-01-01", "date"},
      {"1893456000", "2030-01-01", "date"},
      {"1893456000.0", "2030-01-01", "date"},
      {"/Date(-1000000000000)/", "", "unparsed"},  // 1938
      {"31 DECEMBER 2029", "2029-12-31", "date"},
      {"\"2029-12-31\"", "2029-12-31", "date"},
      {"05-mar-27", "2027-03-05", "date"},
      {"20270305", "2027-03-05", "date"},
      {"31.12.2026", "2026-12-31", "date"},
      {"valid to 5 Mar 2027", "2027-03-05", "date"},
      {"2030-02-30T10:00", "", "unparsed"},
      {"31.02.2026", "", "unparsed"},
      {"see attached", "", "unparsed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    const ExpiryRead r = parseExpiry(c.in, "");
    // iso is expected empty for every state but "date", so a caller can't pick up a half-read
    // date.
    EXPECT_EQ(r.iso, c.iso);
    EXPECT_EQ(r.state, c.state);
  }
  // One text, two dates: only `order` tells 4 March from 3 April.
  EXPECT_EQ(parseExpiry("03/04/2027", "mdy").iso, "2027-03-04");
  EXPECT_EQ(parseExpiry("03/04/2027", "").iso, "2027-04-03");
}

TEST(ApplyExpiry, OneOfDatePermanentOrNoDate) {
  // The same record goes through all the states in turn, so a field left over from the step before
  // would show.
  Cert c;
  applyExpiry(c, " see attached ", "");
  EXPECT_TRUE(c.noDate);
  EXPECT_EQ(c.expRaw, "see attached");
  applyExpiry(c, "2030-01-01", "");
  EXPECT_EQ(c.expires, "2030-01-01");
  EXPECT_FALSE(c.noDate);
  EXPECT_EQ(c.expRaw, "");
  // An empty text after a date removes the date and sets noDate, but leaves expRaw empty, as there
  // was nothing to keep.
  applyExpiry(c, "", "");
  EXPECT_TRUE(c.noDate);
  EXPECT_EQ(c.expires, "");
  EXPECT_EQ(c.expRaw, "");
  applyExpiry(c, "permanent", "");
  EXPECT_TRUE(c.permanent);
  EXPECT_FALSE(c.noDate);
  // Every word is raised, not only the month: "valid" becomes "Valid".
  EXPECT_EQ(titleMonth("31-DEC-2029 valid"), "31-Dec-2029 Valid");
}

}  // namespace
}  // namespace brinmar
