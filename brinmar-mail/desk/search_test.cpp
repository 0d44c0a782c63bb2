/*
 * Fills the app's mail, file, report, certificate and crew lists by hand, searches them through
 * the fixture, and checks which records match, how they score, what snippet and highlight they get
 * and how the hits are ordered. Records pile up within a test, so a later query also runs over
 * everything pushed before it. Equal scores are settled by time, and equal times by the order in
 * which the search visits the records.
 */
#include "desk/search.h"

#include <gtest/gtest.h>

#include "bridge/mail_state.h"
#include "core/test_app.h"
#include "crew/crew.h"
#include "reports/report.h"

namespace brinmar {
namespace {

class Search : public FreshAppTest {
 protected:
  // Noon on day d of May 2026, so a larger d means a newer record.
  Time day(int d) { return Time::fromCivil(2026, 5, d, 12, 0); }
  std::vector<SearchHit> find(std::string_view q) { return search(*a, q); }
};

TEST_F(Search, WordsScoreAndMatch) {
  mailOf(*a).cache.inbox.push_back({.id = "m1",
                                    .subject = "Pump overhaul",
                                    .senderName = "Chief",
                                    .received = day(5),
                                    .body = "The ballast pump is ready.",
                                    .source = "outlook"});
  // Has "pump" twice but no "ballast", and one missing word is enough to keep a record out.
  mailOf(*a).cache.inbox.push_back(
      {.id = "m2", .subject = "Pump only", .received = day(6), .body = "the pump"});
  reportsOf(*a).reports.push_back(
      {.id = "r1", .when = day(1), .subject = "Noon", .text = "NOON REPORT"});

  // The double space must not yield an empty word, and the capitals must not matter.
  auto h = find("Ballast  PUMP");
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h[0].id, "m1");
  EXPECT_EQ(h[0].score, 3);  // "ballast" once, "pump" twice
  EXPECT_EQ(h[0].kind, "mail");
  EXPECT_EQ(h[0].who, "Chief");
  EXPECT_EQ(h[0].snippet, "The ballast pump is ready.");
  // "The " takes characters 0 to 3, so "ballast" covers 4 up to but not including 11; only the
  // first query word is highlighted.
  EXPECT_EQ(h[0].hl, (std::array<int, 2>{4, 11}));

  EXPECT_TRUE(find("pump ballast").size() == 1u);  // m2 says only "pump"
  h = find("port");                                // inside "report"
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h[0].kind, "report");
  for (std::string_view blank : {"", "   ", "\t\u00a0\n"}) EXPECT_TRUE(find(blank).empty());

  crewOf(*a).certs.push_back({.id = "c", .name = "AAAAA aa"});
  h = find("aa");  // non-overlapping: two in "AAAAA", one in "aa"
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h[0].score, 3);

  Json j = h;
  EXPECT_EQ(jsonText(Json(find(" "))), "[]");
  EXPECT_FALSE(j[0].contains("store"));
}

TEST_F(Search, SnippetWindowAndHighlight) {
  // The match starts at character 300 and the window opens 50 before it, at 250.
  const std::string before(300, 'a');
  mailOf(*a).cache.inbox.push_back({.id = "far", .subject = "x", .body = before + "Ballast тест"});
  mailOf(*a).cache.inbox.push_back(
      {.id = "subj", .subject = "Ballast", .body = "  Hello \n\n  world  "});
  mailOf(*a).files.push_back(
      {.id = "ру", .subject = "Балласт", .body = "Ёж: балласт насос", .source = "file"});

  // Both hits score 1 and have no time, so the stable sort keeps them in the order pushed.
  auto h = find("ballast");
  ASSERT_EQ(h.size(), 2u);
  EXPECT_EQ(h[0].id, "far");
  EXPECT_EQ(h[0].snippet, std::string(50, 'a') + "Ballast тест");
  EXPECT_EQ(h[0].hl, (std::array<int, 2>{50, 57}));
  EXPECT_EQ(h[1].snippet, "Hello world");  // only in the subject: the body's beginning
  EXPECT_EQ(h[1].hl, (std::array<int, 2>{0, 0}));

  h = find("БАЛЛАСТ");
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h[0].kind, "file");
  // "Ёж: " is 4 characters but 6 bytes.
  EXPECT_EQ(h[0].hl, (std::array<int, 2>{4, 11}));  // code points, not bytes
}

TEST_F(Search, CertificatesCrewAndOrder) {
  crewOf(*a).certs.push_back({.id = "c1",
                              .name = "IOPP",
                              .number = "N-1",
                              .issuer = "Flag",
                              .expires = "2025-03-05",
                              .updated = day(3)});
  crewOf(*a).certs.push_back({.id = "c2", .name = "IOPP bare", .updated = day(2)});
  crewOf(*a).crew.push_back({.id = "p1",
                             .family = "Iopp",
                             .given = "Ivan",
                             .rank = "AB",
                             .nationality = "RU",
                             .docNo = "77"});
  // The source is the same as for a received mail, so the list alone makes this hit "sent" and
  // shows the recipient.
  mailOf(*a).cache.sent.push_back(
      {.id = "s1", .subject = "iopp", .to = "agent@port", .received = day(4), .source = "outlook"});

  auto h = find("iopp");
  ASSERT_EQ(h.size(), 4u);
  EXPECT_EQ(h[0].id, "s1");  // same score, newest first; crew without a time last
  EXPECT_EQ(h[0].kind, "sent");
  EXPECT_EQ(h[0].who, "agent@port");
  EXPECT_EQ(h[1].snippet, "N-1 · Flag · 05 MAR 2025");
  // c2 has no number, issuer or expiry date, and the separators stay.
  EXPECT_EQ(h[2].snippet, " ·  · ");
  EXPECT_EQ(h[3].title, "Iopp Ivan");
  EXPECT_EQ(h[3].snippet, "AB · RU · 77");
  EXPECT_EQ(Json(h[3])["when"], "0001-01-01T00:00:00Z");
}

}  // namespace
}  // namespace brinmar
