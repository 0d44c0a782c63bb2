/*
 * Exercises the reading of ship positions from mail from the bottom up: first the text functions
 * on single lines, then extractMailPos on whole mails, then mailPosOnce on an application with a
 * mail cache and a position log. The text tests walk tables and name the running case with
 * SCOPED_TRACE. The application tests fill the cache and set its generation under a->mu, release
 * the lock and then search, because the search takes its locks itself. A new generation number
 * makes the next call read the mail again, and this is how repeated readings are checked against
 * the log.
 */
#include "nav/mailpos.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>

#include "bridge/mail_state.h"
#include "core/clock.h"
#include "core/test_app.h"
#include "nav/nav.h"
#include "platform/files.h"

namespace brinmar {
namespace {

// The parse result is dereferenced unchecked, so pass well-formed RFC 3339 text with its zone.
Time T(const char* s) { return *parseRFC3339(s); }

// The accepted forms are spellings of one place, so a wrong unit shows at once: 34.5 minutes are
// 34.5/60 = 0.575 degrees and 12.3 minutes are 0.205, giving 12.575 and 45.205. South and west
// turn the sign. Minutes of 60, a latitude of 91 and a longitude of 181.5 are out of range.
TEST(FindLatLon, ReadsEveryFormAndRefusesNearMisses) {
  struct Case {
    const char* line;
    bool plain;
    std::optional<std::pair<double, double>> want;
  };
  const Case cases[] = {
      {"12°34.5'N 045°12.3'E", false, std::pair{12.575, 45.205}},
      {"12°34'30\"N 045°12'18\"E", false, std::pair{12.575, 45.205}},  // seconds and a quote
      {"N12 34.5 E045 12.3", false, std::pair{12.575, 45.205}},
      {"12.575N 045.205E", false, std::pair{12.575, 45.205}},
      {"1234.50N 04512.30E", false, std::pair{12.575, 45.205}},
      {"LAT 12.575 LON -45.205", false, std::pair{12.575, -45.205}},
      {"12-34.5S 045-12.3W", false, std::pair{-12.575, -45.205}},
      {"12.5N 45.5E", true, std::nullopt},  // one decimal is no form
      {"POSITION: 12.5750, -45.2050", true, std::pair{12.575, -45.205}},
      {"POSITION: 12.5750, -45.2050", false, std::nullopt},  // a bare pair needs `plain`
      {"12-34.5N AND LONG: 045-12.3E", false, std::pair{12.575, 45.205}},
      {"12-34.5N COURSE 045-12.3E", false, std::nullopt},  // a word in the gap
      // A bad match is skipped and the search goes on to the next one.
      {"12-60.0N 045-12.3E 10-30.0N 020-15.0E", false, std::pair{10.5, 20.25}},
      {"91-00.0N 045-12.3E 10-30.0N 020-15.0E", false, std::pair{10.5, 20.25}},
      {"LAT 12.575 LON 181.500", false, std::nullopt},
  };
  // findLatLon expects a normalised line, so each case goes through mpNorm first. The ASSERT on
  // has_value makes it sound to read c.want once got holds a value; it also ends the whole test at
  // the first mismatch, leaving later cases unrun.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const auto got = findLatLon(mpNorm(c.line), c.plain);
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (got) {
      EXPECT_NEAR(got->lat, c.want->first, 1e-9);
      EXPECT_NEAR(got->lon, c.want->second, 1e-9);
    }
  }
}

TEST(FindLatLon, NormalisesTypographyAndCardinalWords) {
  EXPECT_EQ(mpNorm("12\u00BA34,5\u2032 north"), "12°34,5' N");
  EXPECT_EQ(mpNorm("a\u2032\u2032b ''c\u2013d\u00A0e\tnorthern"), "A''B \"C-D E NORTHERN");
  const auto p = findLatLon(mpNorm("12°34,5′ north 045°12,3′ east"), false);
  ASSERT_TRUE(p);
  EXPECT_NEAR(p->lat, 12.575, 1e-9);
}

// Course and speed are judged separately, and -1 stands for a value that is absent or out of
// range. A course of 360 is given as 0, while 361 is refused. Exact comparison works because these
// values, such as 11.5 and 12.5, have exact binary forms.
TEST(FindCogSog, CourseAndSpeed) {
  struct Case {
    const char* text;
    double cog, sog;
  };
  const Case cases[] = {
      {"COURSE/SPEED 095/12.5", 95, 12.5},
      {"CSE 360 SPD 11,5", 0, 11.5},
      {"SPEED 45", -1, -1},  // above 40 kn
      {"COURSE 361", -1, -1},
      {"NOTHING HERE", -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const CogSog got = findCogSog(c.text);
    EXPECT_EQ(got.cog, c.cog);
    EXPECT_EQ(got.sog, c.sog);
  }
}

TEST(MailPosTime, ReadsTheStatedTime) {
  struct Case {
    // Minutes east of UTC: with 180, 1200 LT is 09:00Z.
    int tz;
    const char* recv;
    std::vector<std::string> lines;  // the position line first
    const char* subject;
    std::optional<std::string> want;  // "time src"
  };
  // A UTC time beats a local one on the same line; 0800 UTC and 1100 LT are the same instant at
  // UTC+3, so there the source alone shows which was read. A date-time without Z counts as local.
  // A zone stated in the mail replaces the profile's, 12:00 less 5:30 being 06:30Z, but UTC+27 is
  // no zone and the profile's stays. Without a stated time a noon report means 12:00 local, and
  // other mail takes its receipt time with the seconds dropped.
  const Case cases[] = {
      {180, "2026-03-10T10:00:00Z", {"POSN 12-34N 045-12E 1200 LT"}, "", "2026-03-10T09:00:00Z lt"},
      {180,
       "2026-03-10T10:00:00Z",
       {"POSN 12-34N 045-12E 0800 UTC AND 1100 LT"},
       "",
       "2026-03-10T08:00:00Z utc"},
      {0, "2026-03-10T00:30:00Z", {"POSN 12-34N 045-12E 2300 LT"}, "", "2026-03-09T23:00:00Z lt"},
      {0,
       "2026-03-10T10:00:00Z",
       {"POSN 12-34N 045-12E 2026-03-10 08:00Z"},
       "",
       "2026-03-10T08:00:00Z utc"},
      {180,
       "2026-03-10T10:00:00Z",
       {"POSN 12-34N 045-12E 2026-03-10T12:00"},
       "",
       "2026-03-10T09:00:00Z lt"},
      // A date-time 8 days back refuses the mail although the next line's time would do.
      {0,
       "2026-03-10T10:00:00Z",
       {"POSN 12-34N 045-12E 2026-03-02 08:00Z", "0900 UTC"},
       "",
       std::nullopt},
      // A clock time past the receipt is the day before.
      {0, "2026-03-10T10:00:00Z", {"POSN 12-34N 045-12E 1200 UTC"}, "", "2026-03-09T12:00:00Z utc"},
      {180,
       "2026-03-10T10:00:00Z",
       {"POSN 12-34N 045-12E 1200 LT", "ZONE UTC+5:30"},
       "",
       "2026-03-10T06:30:00Z lt"},
      {180,
       "2026-03-10T10:00:00Z",
       {"POSN 12-34N 045-12E 1200 LT", "ZONE UTC+27"},
       "",
       "2026-03-10T09:00:00Z lt"},
      {0,
       "2026-01-02T10:00:00Z",
       {"POSN 12-34N 045-12E 28 DEC 0800 UTC"},
       "",
       "2025-12-28T08:00:00Z utc"},
      // A day past its month's end is no date: the day of receipt stands.
      {0,
       "2026-03-03T10:00:00Z",
       {"POSN 12-34N 045-12E 31 FEB 2026 0800 UTC"},
       "",
       "2026-03-03T08:00:00Z utc"},
      {0,
       "2026-03-03T10:00:00Z",
       {"POSN 12-34N 045-12E 2026-02-31 08:00Z"},
       "",
       "2026-03-03T08:00:00Z utc"},
      {180,
       "2026-03-10T10:00:00Z",
       {"POSN 12-34N 045-12E"},
       "NOON REPORT 10/03/2026",
       "2026-03-10T09:00:00Z noon"},
      {0, "2026-03-10T10:17:45Z", {"POSN 12-34N 045-12E"}, "", "2026-03-10T10:17:00Z mail"},
      {0, "0001-01-01T00:00:00Z", {"POSN 12-34N 045-12E"}, "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} {}", c.recv, c.lines[0]));
    Profile p;
    p.tz = c.tz;
    const MailItem m{.subject = c.subject, .received = T(c.recv)};
    // The lines are passed in directly and m.body stays empty; index 0 marks the position line,
    // and the other lines can still supply a zone.
    const auto got = mailPosTime(m, p, c.lines, 0);
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (got) {
      EXPECT_EQ(formatRFC3339(got->t) + " " + got->src, *c.want);
    }
  }
}

// A missing year is chosen by distance from the reference: on 5 January 2026, 28 DEC is 8 days
// back in 2025 but 357 days ahead in 2026. Numeric dates are read day first, so 05.03.26 is 5
// March, and the leftmost valid date wins.
TEST(LineDate, FirstValidDateAndTheYearNearTheReference) {
  struct Case {
    const char* text;
    const char* ref;
    const char* want;  // "" for none
  };
  const Case cases[] = {
      {"28 DEC", "2026-01-05T10:00:00Z", "2025-12-28"},
      {"JAN 3RD", "2025-12-20T10:00:00Z", "2026-01-03"},
      {"ON 05.03.26", "2026-03-10T10:00:00Z", "2026-03-05"},
      {"2026-03-09 AND 01 JAN", "2026-03-10T10:00:00Z", "2026-03-09"},
      {"31 FEB 2026", "2026-03-10T10:00:00Z", ""},  // not 3 March
      {"29 FEB", "2027-03-01T10:00:00Z", ""},       // 2027 has no 29 February
      {"13/13/2026", "2026-03-10T10:00:00Z", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto d = lineDate(c.text, T(c.ref));
    // The conditional yields a std::string, so this compares text and not pointers.
    EXPECT_EQ(d ? fmt::format("{:04d}-{:02d}-{:02d}", d->y, d->m, d->d) : "", c.want);
  }
}

// The addresses decide who may speak for the ship: account marks own mail, and the group's address
// makes the agent a contact. With tz at 180, a noon report means 09:00Z.
Profile heron() {
  Profile p;
  p.vessel = "Blue Heron";
  p.imo = "9123456";
  p.account = "master@heron.example";
  p.tz = 180;
  p.groups = {
      Group{.id = "g1", .kind = "agent", .name = "Port Agency", .emails = {"ops@agency.example"}}};
  return p;
}

// Covers both whether a mail is considered at all and which of its lines may hold the position. A
// refusal must come with its exact reason, so a case cannot pass by failing at another check.
TEST(ExtractMailPos, LineRules) {
  struct Case {
    const char* what;
    const char* from;  // "" for the sent items
    const char* subject;
    const char* body;
    const char* want;  // the line taken, or the reason
  };
  // Words such as PILOT STATION or NEXT WAYPOINT mark a place that is not the ship's, unless the
  // line also says POSITION in an own report or YOUR VESSEL'S POSITION from a contact. Another
  // ship in the subject rules out a plain POSITION line even when the body gives the own IMO
  // number; the own name on the line itself restores it. When the pair stands on the next line,
  // the keyword's line is the one reported.
  const Case cases[] = {
      {"pilot station of an agent", "ops@agency.example", "BLUE HERON ETA",
       "PILOT STATION 12-34N 045-12E", "no_pos"},
      {"own word wins", "ops@agency.example", "BLUE HERON",
       "YOUR VESSEL'S POSITION AT PILOT STATION 12-34N 045-12E",
       "YOUR VESSEL'S POSITION AT PILOT STATION 12-34N 045-12E"},
      {"keyword in an own report", "", "DAILY REPORT", "DRIFTING AREA POSITION 12-34N 045-12E",
       "DRIFTING AREA POSITION 12-34N 045-12E"},
      {"waypoint in an own report", "", "DAILY REPORT", "NEXT WAYPOINT 12-34N 045-12E", "no_pos"},
      {"another ship in the subject", "ops@agency.example", "MV RED KITE / NOON POSITION",
       "BLUE HERON IMO 9123456\nPOSITION 12-34N 045-12E", "no_pos"},
      {"the own name on the line", "ops@agency.example", "MV RED KITE / NOON POSITION",
       "BLUE HERON POSITION 12-34N 045-12E", "BLUE HERON POSITION 12-34N 045-12E"},
      {"the pair on the keyword's next line", "", "NOON REPORT", "POSITION:\n12-34.5N 045-12.3E",
       "POSITION:"},
      {"own mail must be a report", "", "HELLO", "POSN 12-34.5N 045-12.3E", "not_report"},
      {"a Russian report, upper-cased in full", "", "Полуденный отчёт",
       "позиция 12-34,5N 045-12,3E", "ПОЗИЦИЯ 12-34,5N 045-12,3E"},
      {"not about the ship", "ops@agency.example", "ETA", "POSN 12-34.5N 045-12.3E", "no_vessel"},
      {"a stranger naming the ship", "news@else.example", "BLUE HERON",
       "YOUR POSITION 12-34N 045-12E", "sender"},
      {"quoted history is not read", "", "NOON REPORT",
       "All well\n-----Original Message-----\nPOSN 12-34.5N 045-12.3E", "no_pos"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty sender goes with the sent folder, which makes the mail the ship's own. The receipt
    // time must be set, since without it mailPosTime gives none and the reason would be "time".
    const MailItem m{.id = "m1",
                     .folder = *c.from ? "inbox" : "sent",
                     .subject = c.subject,
                     .senderAddr = c.from,
                     .received = T("2026-03-10T10:00:00Z"),
                     .body = c.body};
    const MailPosRead r = extractMailPos(m, heron());
    EXPECT_EQ(r.pos ? r.pos->line : r.reason, c.want);
  }
}

// Here the mail is filed, so ownership rests on the sender address, which matches the account
// despite its capitals. The subject comes back trimmed, the CRLF line ends do no harm, and course
// and speed are taken from a different line than the position. Noon at UTC+3 is 09:00Z, five
// minutes before receipt.
TEST(ExtractMailPos, OwnNoonReport) {
  const MailItem m{.id = "n1",
                   .folder = "file",
                   .subject = " NOON REPORT ",
                   .senderAddr = "Master@Heron.example",
                   .received = T("2026-03-09T09:05:00Z"),
                   .body = "Good day\r\nPOSN 12-34.5N 045-12.3E\r\nCOURSE/SPEED 095/12.5\r\n"};
  const MailPosRead r = extractMailPos(m, heron());
  ASSERT_TRUE(r.pos) << r.reason;
  EXPECT_TRUE(r.pos->own);
  EXPECT_EQ(r.pos->subject, "NOON REPORT");
  EXPECT_NEAR(r.pos->lat, 12.575, 1e-9);
  EXPECT_NEAR(r.pos->lon, 45.205, 1e-9);
  EXPECT_EQ(formatRFC3339(r.pos->t) + " " + r.pos->tsrc, "2026-03-09T09:00:00Z noon");
  EXPECT_EQ(r.pos->cog, 95);
  EXPECT_EQ(r.pos->sog, 12.5);
}

// A hyphen or underscore in the text may stand for the space in the name, but a letter or digit
// running on breaks the match, as in HERONS or 91234567. The IMO number is enough without the
// name.
TEST(MentionsVessel, NameAndIMOAsWholeWordsWithMetacharactersLiteral) {
  struct Case {
    const char* vessel;
    const char* imo;
    const char* text;
    bool want;
  };
  const Case cases[] = {
      {"m/v Blue  Heron", "", "ETA BLUE-HERON TOMORROW", true},
      {"Blue Heron", "", "BLUE_HERON", true},
      {"Blue Heron", "", "BLUE HERONS", false},
      {"Blue Heron", "9123456", "IMO 9123456", true},
      {"Blue Heron", "9123456", "IMO 91234567", false},
      {"St.Ann", "", "STXANN", false},  // the point is literal
      {"St.Ann", "", "ST.ANN", true},
      {"A+(B", "", "A+(B", true},  // metacharacters match themselves
      {"Ab", "", "AB", false},     // names under 3 bytes are not looked for
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Profile p;
    p.vessel = c.vessel;
    p.imo = c.imo;
    EXPECT_EQ(mentionsVessel(c.text, p), c.want);
  }
  EXPECT_EQ(vesselWords("  m/v Blue  Heron "), "BLUE HERON");
}

class MailPosRunTest : public FreshAppTest {
 protected:
  // This override hides the base's SetUp, so that one is called first, before `a` is used. The
  // fixed clock puts the start of the 7-day search at 2026-03-03T12:00:00Z. The lock ends with
  // this function, before a test body searches.
  void SetUp() override {
    FreshAppTest::SetUp();
    setClock(T("2026-03-10T12:00:00Z"));
    std::lock_guard lock(a->mu);
    a->profile = heron();
  }
};

// Of three mails one counts: the agent's line names a pilot station and the old mail falls outside
// the search window.
TEST_F(MailPosRunTest, AddsOncePerGenerationAndReportsDupAfter) {
  {
    std::lock_guard lock(a->mu);
    mailOf(*a).files = {
        MailItem{.id = "own",
                 .folder = "file",
                 .subject = "NOON REPORT",
                 .senderAddr = "master@heron.example",
                 .received = T("2026-03-09T09:05:00Z"),
                 .body = "POSN 12-34.5N 045-12.3E"},
        MailItem{.id = "agent",
                 .folder = "file",
                 .subject = "BLUE HERON",
                 .senderAddr = "ops@agency.example",
                 .received = T("2026-03-09T10:00:00Z"),
                 .body = "PILOT STATION 12-34N 045-12E"},
        MailItem{.id = "old",
                 .folder = "file",
                 .subject = "NOON REPORT",
                 .senderAddr = "master@heron.example",
                 .received = T("2026-03-03T11:59:59Z"),  // 7 days and 1 second ago
                 .body = "POSN 10-00.0N 040-00.0E"},
    };
    // navData::mailGen starts at 0, so generation 1 is new and the first call searches.
    mailOf(*a).cache.gen = 1;
  }
  const std::vector<MailPos> first = mailPosOnce(*a);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].mailId, "own");
  EXPECT_TRUE(first[0].own);
  EXPECT_EQ(first[0].tsrc, "noon");
  EXPECT_EQ(first[0].status, "added");
  const std::vector<PosRec> log = navd(*a)->gps->Log({}, {});
  ASSERT_EQ(log.size(), 1u);
  // The -1.0 for speed and course comes from a mail that states neither.
  EXPECT_EQ(Json(log[0]).dump(),
            R"({"t":"2026-03-09T09:00:00Z","la":12.575,"lo":45.205,"s":-1.0,"c":-1.0,"src":"mail",)"
            R"("note":"e-mail: NOON REPORT"})");
  // The record is already on disk when mailPosOnce returns.
  auto poslog = readFile((dir.path() / "data" / "poslog.json").string());
  ASSERT_TRUE(poslog);
  EXPECT_NE(poslog->find("e-mail: NOON REPORT"), std::string::npos);

  // The same generation gives the stored list; the next one reads again and finds the record.
  EXPECT_EQ(mailPosOnce(*a)[0].status, "added");
  {
    std::lock_guard lock(a->mu);
    mailOf(*a).cache.gen = 2;
  }
  const std::vector<MailPos> again = mailPosOnce(*a);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].status, "dup");
  // MailFound holds the list of the latest search, so its status changes along with the returned
  // one.
  EXPECT_EQ(navd(*a)->gps->MailFound()[0].status, "dup");
  EXPECT_EQ(navd(*a)->gps->Log({}, {}).size(), 1u);
}

// Own noon reports read again after the ship changed its zone give other times (noon at
// UTC+3 is 09:00Z, at UTC+6 06:00Z): the positions are those reports, already logged. The
// reports at one anchor position a day apart are records of their own.
TEST_F(MailPosRunTest, AReportReadAgainInAnotherZoneIsNotLoggedTwice) {
  // Each report arrives five minutes after noon in the zone then in force, so the noon reading
  // never lies past the receipt.
  const auto noon = [](const char* id, const char* recv, const char* pos) {
    return MailItem{.id = id,
                    .folder = "sent",
                    .subject = "NOON REPORT",
                    .senderAddr = "master@heron.example",
                    .received = T(recv),
                    .body = std::string("POSN ") + pos};
  };
  {
    std::lock_guard lock(a->mu);
    mailOf(*a).cache.sent = {noon("d1", "2026-03-06T09:05:00Z", "10-00.0N 040-00.0E"),
                             noon("d2", "2026-03-07T09:05:00Z", "11-00.0N 041-00.0E"),
                             noon("a1", "2026-03-08T09:05:00Z", "12-00.0N 042-00.0E"),
                             noon("a2", "2026-03-09T09:05:00Z", "12-00.0N 042-00.0E")};
    mailOf(*a).cache.gen = 1;
  }
  for (const MailPos& f : mailPosOnce(*a)) EXPECT_EQ(f.status, "added") << f.mailId;
  // Reports a1 and a2 share one position 24 hours apart and must both be logged, so position alone
  // cannot decide what is a duplicate.
  ASSERT_EQ(navd(*a)->gps->Log({}, {}).size(), 4u);
  {
    std::lock_guard lock(a->mu);
    // At UTC+6 the four old reports now read as 06:00Z, three hours before their logged times. The
    // new a3 has the anchor position of a1 and a2 but is a day later, so it must still be added.
    a->profile.tz = 360;
    mailOf(*a).cache.sent.push_back(noon("a3", "2026-03-10T06:05:00Z", "12-00.0N 042-00.0E"));
    mailOf(*a).cache.gen = 2;
  }
  const std::vector<MailPos> again = mailPosOnce(*a);
  ASSERT_EQ(again.size(), 5u);
  for (const MailPos& f : again) {
    // substr(10) cuts the date and leaves the time; a duplicate is returned with its newly read
    // time.
    EXPECT_EQ(formatRFC3339(f.t).substr(10), "T06:00:00Z") << f.mailId;
    EXPECT_EQ(f.status, f.mailId == "a3" ? "added" : "dup") << f.mailId;
  }
  const std::vector<PosRec> log = navd(*a)->gps->Log({}, {});
  std::vector<std::string> times;
  for (const PosRec& r : log) times.push_back(formatRFC3339(r.t));
  // The log keeps the times first recorded, 09:00Z for the old reports, and gains just the one for
  // a3.
  EXPECT_EQ(times, (std::vector<std::string>{"2026-03-06T09:00:00Z", "2026-03-07T09:00:00Z",
                                             "2026-03-08T09:00:00Z", "2026-03-09T09:00:00Z",
                                             "2026-03-10T06:00:00Z"}));
}

}  // namespace
}  // namespace brinmar
