#include "auto/news.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "bridge/mail_state.h"
#include "core/prefs.h"
#include "core/routes_test_util.h"
#include "core/test_app.h"
#include "crew/crew.h"
#include "module/module.h"
#include "reports/report.h"

namespace brinmar {
namespace {

class News : public FreshAppTest {
 protected:
  void SetUp() override {
    resetUIPrefsForTest();
    FreshAppTest::SetUp();
  }
  void TearDown() override {
    FreshAppTest::TearDown();
    resetUIPrefsForTest();
  }
  std::vector<NewsItem> of(std::string_view kind) {
    std::vector<NewsItem> out;
    for (NewsItem& n : newsItems(*a, {}))
      if (n.kind == kind) out.push_back(std::move(n));
    return out;
  }
  std::string inDays(int d) const { return formatDate(now().add(std::chrono::hours(24 * d))); }
};

NewsItem item(std::string screen, std::string tab, std::string id, Time at) {
  return NewsItem{.screen = std::move(screen),
                  .tab = std::move(tab),
                  .kind = "task",
                  .id = std::move(id),
                  .ref = "r",
                  .at = at};
}

TEST_F(News, CertificateStagesGiveNewIDs) {
  struct Case {
    int days;
    const char* stage;
    int atBefore;  // days before expiry
    const char* level;
  };
  for (const Case& c :
       {Case{45, "d90", 90, "warn"}, Case{20, "d30", 30, "bad"}, Case{-3, "exp", 0, "bad"}}) {
    SCOPED_TRACE(c.stage);
    crewOf(*a).certs = {Cert{.id = "c1", .name = "IOPP", .expires = inDays(c.days)},
                        Cert{.id = "c2", .name = "Far", .expires = inDays(200)},
                        Cert{.id = "c3", .name = "Bad date", .expires = "31.12.2026"}};
    const auto got = of("cert");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].id, std::string("cert:c1:") + c.stage);
    EXPECT_EQ(got[0].at, parseYMD(inDays(c.days))->add(-std::chrono::hours(24 * c.atBefore)));
    EXPECT_EQ(got[0].level, c.level);
    EXPECT_EQ(got[0].href, "#/certs?id=c1");
    // Seen at 90 days, the certificate is new again at the next stage.
    const std::map<std::string, SeenRec> seen = {{"certs", SeenRec{.ids = {{"cert:c1:d90", 1}}}}};
    EXPECT_EQ(newsFilter(got, seen, now()).total, c.days == 45 ? 0 : 1);
  }
}

TEST_F(News, PassportWarningSixMonthsAheadAndItsTwoCounts) {
  const std::string exp = inDays(100);
  crewOf(*a).crew = {
      CrewMember{.id = "m1", .family = "Lee", .given = "Kim", .rank = "AB", .docExp = exp}};
  const auto got = of("crewdoc");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].id, "crew:m1:passport:warn");
  const Civil c = parseYMD(exp)->civil();
  EXPECT_EQ(got[0].at, Time::fromCivil(c.year, c.month - 6, c.day));
  EXPECT_EQ(newsScreenKey(got[0]), "crew/docs");

  NewsItem fresh = got[0];
  fresh.at = now();
  const NewsOut o = newsFilter({fresh}, {}, now());
  EXPECT_EQ(o.count.at("crew/docs"), 1);
  EXPECT_EQ(o.count.at("crew"), 1);
}

TEST_F(News, PortCallMailsStopAtTwelve) {
  reportsOf(*a).ports = {PortCall{.id = "p1", .port = "Rotterdam", .status = "planned"}};
  for (int i = 0; i < 13; ++i)
    mailOf(*a).cache.inbox.push_back(MailItem{.id = "m" + std::to_string(i),
                                              .subject = "Rotterdam berthing prospects",
                                              .senderAddr = "ops@agent.nl",
                                              .received = now()});
  mailOf(*a).cache.inbox.push_back(
      MailItem{.id = "other", .subject = "Hamburg", .received = now()});
  const auto got = of("pmail");
  ASSERT_EQ(got.size(), 12u);
  EXPECT_EQ(got[0].id, "pmail:m0");
  EXPECT_EQ(got[0].sub, "ops@agent.nl");
}

TEST(NewsFilter, NewSinceTheLastVisitNewestFirstAtMost200) {
  const Time t = Time::fromCivil(2026, 5, 8, 6, 0);
  std::vector<NewsItem> items;
  for (int i = 0; i < 250; ++i)
    items.push_back(
        item("deadlines", "", "task:" + std::to_string(i), t.add(-std::chrono::minutes(i))));
  items.push_back(item("certs", "", "cert:old", t.add(-std::chrono::hours(30))));
  NewsOut o = newsFilter(items, {}, t);
  EXPECT_EQ(o.total, 200);
  EXPECT_EQ(o.items.size(), 200u);
  EXPECT_EQ(o.items[0].id, "task:0");
  EXPECT_EQ(o.items[199].id, "task:199");
  EXPECT_EQ(o.count.at("deadlines"), 250);
  EXPECT_FALSE(o.count.contains("certs"));  // never visited: only the last 24 hours

  const std::map<std::string, SeenRec> seen = {
      {"certs", SeenRec{.at = 1, .ids = {}, .last = {"cert:old", "cert:gone"}}},
      {"deadlines", SeenRec{.at = 1, .ids = {{"task:1", 1}}}}};
  o = newsFilter(items, seen, t);
  EXPECT_EQ(o.count.at("certs"), 1);  // a visited screen: everything not seen
  EXPECT_EQ(o.count.at("deadlines"), 249);
  ASSERT_EQ(o.fade.at("certs").size(), 1u);
  EXPECT_EQ(o.fade.at("certs")[0].id, "cert:old");
  const Json none = newsFilter({}, {}, t);
  EXPECT_EQ(jsonText(none["items"]), "[]");  // a list even when empty
  EXPECT_EQ(jsonText(none["count"]), "{}");
}

TEST_F(News, AVisitMarksItsItemsAndKeepsTheNewest600) {
  const Time t = now();
  std::vector<NewsItem> items = {item("deadlines", "", "task:a", t),
                                 item("deadlines", "", "task:b", t.add(-std::chrono::hours(48))),
                                 item("crew", "docs", "crew:x", t)};
  ASSERT_TRUE(uiMarkSeen("deadlines", items, t));
  SeenRec m = uiSeenSnap().at("deadlines");
  EXPECT_EQ(m.at, t.unix());
  EXPECT_EQ(m.ids.size(), 2u);
  EXPECT_EQ(m.last, std::vector<std::string>{"task:a"});   // the first visit: the last day only
  EXPECT_EQ(newsFilter(items, uiSeenSnap(), t).total, 1);  // crew:x

  items.clear();
  for (int i = 0; i < 700; ++i) items.push_back(item("deadlines", "", "t" + std::to_string(i), t));
  ASSERT_TRUE(uiSeenEdit([&](std::map<std::string, SeenRec>& seen) {
    SeenRec& r = seen["deadlines"];
    r.ids.clear();
    for (int i = 0; i < 700; ++i) r.ids["old" + std::to_string(i)] = t.unix() - 700 + i;
  }));
  const Time later = t.add(std::chrono::hours(1));
  ASSERT_TRUE(uiMarkSeen("deadlines", {}, later));
  m = uiSeenSnap().at("deadlines");
  ASSERT_EQ(m.ids.size(), 600u);
  EXPECT_TRUE(m.ids.contains("old699"));
  EXPECT_FALSE(m.ids.contains("old99"));
  ASSERT_TRUE(uiMarkSeen("deadlines", items, later));
  m = uiSeenSnap().at("deadlines");
  EXPECT_EQ(m.ids.size(), 600u);
  EXPECT_EQ(m.last.size(), 100u);
}

TEST(NewsForms, CardsStillToAnswerOnly) {
  docs::AutoInfo info;
  const Time t = Time::fromCivil(2026, 5, 8, 6, 0);
  for (const char* status : {"new", "drafted", "dismissed"}) {
    docs::AutoCardView v;
    v.card.mailId = std::string("m-") + status;
    v.card.status = status;
    v.card.from = "ops@agent.nl";
    v.card.at = t;
    v.first = "doc-1";
    info.cards.push_back(v);
  }
  info.cards[0].card.fromName = "Seas Agency";
  const std::vector<NewsItem> got = formsNewsOf(info);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].id, "form:m-new");
  EXPECT_EQ(got[0].screen, "d:home");
  EXPECT_EQ(got[0].title, "doc-1");  // no subject: the form to check first
  EXPECT_EQ(got[0].sub, "Seas Agency");
  EXPECT_EQ(got[0].href, "#/docs/home");
  EXPECT_EQ(got[0].at, t);
}

TEST(NewsKey, ScreenKeysThatCanBeMarked) {
  for (std::string_view k : {"crew/docs", "d:home", "hours/jobs", "a_b-9"})
    EXPECT_TRUE(validNewsKey(k)) << k;
  for (std::string_view k : {"Crew", "", "crew docs", "crew?x"}) EXPECT_FALSE(validNewsKey(k)) << k;
  EXPECT_TRUE(validNewsKey(std::string(60, 'a')));
  EXPECT_FALSE(validNewsKey(std::string(61, 'a')));
}

class NewsRoutes : public RouteTest {
 protected:
  void SetUp() override {
    resetUIPrefsForTest();
    RouteTest::SetUp();
  }
  void TearDown() override {
    RouteTest::TearDown();
    resetUIPrefsForTest();
  }
};

TEST_F(NewsRoutes, SeenRecordsTheVisitAndRefusesBadKeys) {
  {
    std::lock_guard lock(app->mu);
    crewOf(*app).certs = {Cert{.id = "c1", .name = "IOPP", .expires = "2026-03-20"}};
  }
  Json j = json("GET", "/api/ui/news");
  EXPECT_TRUE(j["items"].is_array());
  EXPECT_TRUE(j["count"].is_object());
  EXPECT_TRUE(j["fade"].is_object());
  EXPECT_EQ(j["total"], 0);  // dated 30 days before expiry: older than a day, never visited

  for (const std::string& body :
       {std::string(R"({"key":"Crew"})"), std::string(R"({"key":""})"),
        R"({"key":")" + std::string(61, 'a') + R"("})", std::string("nope")}) {
    const httplib::Response r = call("POST", "/api/ui/seen", body);
    EXPECT_EQ(r.status, 400) << body;
    EXPECT_NE(r.body.find(R"("detail":"key")"), std::string::npos) << r.body;
  }
  j = json("POST", "/api/ui/seen", R"({"key":"deadlines"})");
  EXPECT_TRUE(j["items"].is_array());
  std::ifstream f(data + "/uiprefs.json");
  std::stringstream ss;
  ss << f.rdbuf();
  const auto stored = jsonParse(ss.str());
  ASSERT_TRUE(stored);
  EXPECT_EQ((*stored)["seen"]["deadlines"]["at"], now().unix());
}

}  // namespace
}  // namespace brinmar
