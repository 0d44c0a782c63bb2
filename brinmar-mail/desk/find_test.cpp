/*
 * Checks the search by exact scores, titles, details and links, not just by whether something was
 * found. The first two tests call the text helpers and FindMatcher directly and need no App; the
 * others use the FindTest fixture, which gives each test a new App under a fixed clock. A test
 * fills the app's lists, calls run() or find(), and reads the hits in order, since order is part
 * of the result. The clock and the data directory are set outside the App, so TearDown must set
 * them back.
 */
#include "desk/find.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "bridge/mail_state.h"
#include "core/clock.h"
#include "core/state.h"
#include "core/store.h"
#include "crew/crew.h"
#include "platform/test_dir.h"
#include "platform/text.h"
#include "reports/report.h"

namespace brinmar {
namespace {

TEST(FindText, TransliterationLayoutAndMasks) {
  // One letter may become several ("Щ" gives "sch") or none ("ъ" is dropped), while blanks and the
  // hyphen pass through.
  EXPECT_EQ(findLatin("Щука ЁЖ Чай-ъ"), "schuka ezh chay-");
  EXPECT_EQ(kbSwap("ghbdtn"), "привет");
  EXPECT_EQ(kbSwap("Привет, мир"), "ghbdtnб vbh");  // "," lies on the key of "б"
  EXPECT_EQ(kbSwap("[]"), "хъ");
  EXPECT_EQ(maskNo(" 7123456 "), "••••456");
  EXPECT_EQ(maskNo("AB1"), "•••");
  EXPECT_EQ(maskNo("ЁЖ12"), "•Ж12");  // characters, not bytes
}

// Each word of a variant adds 15 where it starts a word of the text and 10 where it lies inside
// one, so "petr ivanov" makes 15 + 15 = 30. One word found nowhere makes the whole variant fail,
// however well the others score.
TEST(FindMatcher, ScoresWordPlacesAndVariants) {
  struct Case {
    std::string_view query;
    std::vector<std::string_view> fields;
    int score;
    bool matched;
  };
  const Case cases[] = {
      {"ivan", {"Ivanov"}, 15, true},                   // start of the text
      {"vanov", {"Ivanov"}, 10, true},                  // inside a word
      {"ivan", {"x (Ivanov)"}, 15, true},               // after a parenthesis
      {"petr ivanov", {"Ivanov", "Petr"}, 30, true},    // any order, across fields
      {"ivanov nobody", {"Ivanov", "Petr"}, 0, false},  // one word found nowhere
      {"bdfyjd", {"Иванов"}, 15, true},                 // wrong layout
      {"ivanov", {"Иванов"}, 15, true},                 // transliteration of the text
      {"иванов", {"IVANOV Petr"}, 15, true},            // transliteration of the query
      {"ab12345", {"AB 123-45"}, 15, true},             // compact text for long words
      {"b12", {"AB 1-2"}, 0, false},                    // three bytes: never in the compact
      {"  ", {"x"}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    const auto [score, ok] = FindMatcher(c.query).match(c.fields);
    EXPECT_EQ(ok, c.matched);
    EXPECT_EQ(score, c.score);
  }
}

class FindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetDataDirForTest((dir.path() / "data").string());
    setClock(*parseRFC3339("2026-05-14T06:30:00Z"));
    app = newApp();
    // Minutes east of UTC: 360 is six hours, so 22:15 UTC on 13 May reads 04:15 on 14 May in a
    // hit.
    app->profile.tz = 360;
    // Templates and reports start empty, so a reply or report hit can come only from what a test
    // adds.
    app->templates.clear();
    reportsOf(*app).reports.clear();
  }
  void TearDown() override {
    setClock(Time{});
    resetDataDirForTest("");
  }
  std::vector<FindHit> run(std::string_view q, const std::vector<FindDoc>& docs = {}) {
    // The fixed false asks for English reply titles; a test of the Russian ones must call find()
    // itself.
    return find(*app, q, docs, false);
  }
  // Declared before app, so the App is destroyed first and its directory last.
  TestDir dir{"find"};
  std::unique_ptr<App> app;
};

TEST_F(FindTest, CrewHitsMaskNumbersAndAreLimited) {
  crewOf(*app).crew.push_back({.id = "c1",
                               .family = "Ivanov",
                               .given = " Petr ",
                               .rank = "Master",
                               .docNo = "7123456",
                               .coc = "ABC"});
  auto hits = run("petr ivanov");
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].title, "IVANOV Petr");
  // Seven characters of the passport number leave three visible behind four dots, while the three
  // of the CoC number are all hidden.
  EXPECT_EQ(hits[0].sub, "Master · passport ••••456 · CoC •••");
  EXPECT_EQ(hits[0].href, "#/crew?id=c1");
  EXPECT_EQ(jsonText(Json(hits[0])),
            R"({"type":"crew","id":"c1","title":"IVANOV Petr","sub":"Master · passport ••••456 · )"
            R"(CoC •••","href":"#/crew?id=c1"})");

  crewOf(*app).crew.clear();
  // Twelve equal matches against a limit of eight per type: the certificate must survive, since
  // crew hits do not use up its places.
  for (int i = 0; i < 12; ++i)
    crewOf(*app).crew.push_back({.id = fmt::format("m{}", i), .family = "Smith"});
  crewOf(*app).certs.push_back({.id = "x", .name = "Smith certificate"});
  hits = run("smith");
  EXPECT_EQ(std::count_if(hits.begin(), hits.end(), [](auto& h) { return h.type == "crew"; }), 8);
  EXPECT_EQ(std::count_if(hits.begin(), hits.end(), [](auto& h) { return h.type == "cert"; }), 1);
  EXPECT_EQ(hits.back().sub, "");  // no rank: blanks and dots trimmed away
}

TEST_F(FindTest, HitTextsAreCutToTwoHundredCharacters) {
  std::string subject = "AAA ";
  for (int i = 0; i < 300; ++i) subject += "Щ";  // two bytes each: a byte cut would split one
  const std::string sender(5000, 's');
  mailOf(*app).cache.inbox.push_back({.id = "m1", .subject = subject, .senderName = sender});
  crewOf(*app).crew.push_back({.id = "c1", .family = "AAA", .rank = std::string(300, 'r')});
  const auto hits = run("aaa");
  ASSERT_EQ(hits.size(), 2u);
  for (const FindHit& h : hits) {
    SCOPED_TRACE(h.type);
    EXPECT_LE(runeCount(h.title), 200u);
    EXPECT_LE(runeCount(h.sub), 200u);
    EXPECT_TRUE(validUTF8(h.title));
  }
  const FindHit& mail = hits[0].type == "mail" ? hits[0] : hits[1];
  // Four ASCII bytes and 196 letters of two bytes make 396 bytes, which is 200 characters.
  EXPECT_EQ(mail.title, subject.substr(0, 4 + 196 * 2));  // whole characters only
  EXPECT_EQ(runeCount(mail.sub), 200u);
  const FindHit& crew = hits[0].type == "crew" ? hits[0] : hits[1];
  EXPECT_EQ(crew.sub, std::string(200, 'r'));
  EXPECT_EQ(crew.title, "AAA");  // short texts stay whole
}

TEST_F(FindTest, ShortQueryFindsNothing) {
  crewOf(*app).crew.push_back({.id = "c1", .family = "I"});
  EXPECT_TRUE(run("i").empty());
  EXPECT_TRUE(run("   ").empty());
}

TEST_F(FindTest, ScoresSortAcrossKindsKeepingSourceOrder) {
  crewOf(*app).certs.push_back(
      {.id = "a", .name = "Load Line", .number = "LL-1/22", .expires = "2027-01-05"});
  crewOf(*app).certs.push_back({.id = "b", .name = "Overload note"});  // inside a word: 10
  crewOf(*app).crew.push_back({.id = "c", .family = "Loader"});
  auto hits = run("load");
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].id, "c");  // crew comes first among equal scores
  EXPECT_EQ(hits[1].id, "a");
  EXPECT_EQ(hits[1].sub, "LL-1/22 · 2027-01-05");
  EXPECT_EQ(hits[2].id, "b");
  // Matches the compact form "ll122" of "LL-1/22"; a query as short as "b12" would not be tried
  // there.
  hits = run("ll122");  // the number without its hyphen and slash
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].href, "#/certs?id=a");
}

TEST_F(FindTest, MailsPortsDocsRepliesAndReports) {
  mailOf(*app).cache.inbox.push_back({.id = "m1",
                                      .subject = "Заявка на снабжение",
                                      .senderName = "Agent",
                                      .received = *parseRFC3339("2026-05-13T22:15:00Z")});
  auto hits = run("pfzdrf");  // the Russian word typed on the Latin layout
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].sub, "14 May 04:15 · Agent");  // in the ship's zone
  EXPECT_EQ(hits[0].href, "#/translate?id=m1");
  EXPECT_EQ(run("zayavka").size(), 1u);  // its transliteration

  reportsOf(*app).ports.push_back(
      {.id = "p1", .port = "Singapore", .tz = 480, .status = "departed"});
  reportsOf(*app).ports.push_back({.id = "p2",
                                   .port = "SINGAPORE",
                                   .tz = 480,
                                   .eta = *parseRFC3339("2026-05-20T00:00:00Z"),
                                   .status = "planned"});
  hits = run("сингап");  // transliterated: "singap"
  ASSERT_EQ(hits.size(), 2u);
  // The planned call is expected first although it was stored after the departed one and its name
  // matches equally.
  EXPECT_EQ(hits[0].id, "p2");
  EXPECT_EQ(hits[0].href, "#/portcall");
  // The ETA is in the port's zone: midnight UTC plus 480 minutes is 08:00, where the ship's zone
  // would give 06:00.
  EXPECT_EQ(hits[0].sub, "planned · ETA 20 May 08:00 LT");
  EXPECT_EQ(hits[1].href, "#/sof?pc=p1");

  // Documents are not looked up in the App but passed in with the call, so they count for this one
  // search.
  hits = run("crew list", {{.id = "d1", .name = "Crew list.docx", .from = "Agent · Arrival"}});
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].href, "#/docs/doc/d1");

  app->templates.push_back({.id = "t1", .titleRu = "Подтверждение", .titleEn = "Receipt"});
  // Latin letters find the Russian title; the last argument then picks that title for the hit.
  hits = find(*app, "podtverzhdenie", {}, true);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].title, "Подтверждение");
  EXPECT_EQ(hits[0].href, "#/replies?tpl=t1");
  EXPECT_EQ(run("receipt")[0].title, "Receipt");

  reportsOf(*app).reports.push_back({.id = "r1",
                                     .type = "noon",
                                     .when = *parseRFC3339("2026-05-13T06:00:00Z"),
                                     .subject = "Noon report 13 May"});
  hits = run("noon report");
  ASSERT_EQ(hits.size(), 1u);
  // 06:00 UTC plus the ship's 360 minutes. The link goes to the history as a whole and carries no
  // report id.
  EXPECT_EQ(hits[0].sub, "13 May 2026 12:00");
  EXPECT_EQ(hits[0].href, "#/reports/history");
}

}  // namespace
}  // namespace brinmar
